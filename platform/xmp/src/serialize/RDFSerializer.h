#ifndef XMPTOOLKIT_SERIALIZE_RDFSERIALIZER_H
#define XMPTOOLKIT_SERIALIZE_RDFSERIALIZER_H

// Canonical RDF/XML output of a tree, written into one string.

#include <string>

#include "core/XMPMetaImpl.h"

namespace xmptk {

struct SerializeOptions {
  XMP_OptionBits options = 0;
  XMP_StringLen padding = 0;  // 0: 2048 bytes when the packet wrapper is written
  std::string newline = "\n";
  std::string indent = " ";
  XMP_Index baseIndent = 0;
};

std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options);

}  // namespace xmptk

#endif
