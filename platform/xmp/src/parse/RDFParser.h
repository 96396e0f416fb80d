#ifndef XMPTOOLKIT_PARSE_RDFPARSER_H
#define XMPTOOLKIT_PARSE_RDFPARSER_H

// RDF/XML packet parsing with expat, straight from SAX events into a fresh
// node tree that replaces meta's tree only when the whole packet parsed.

#include <cstddef>
#include <string_view>

#include "core/XMPMetaImpl.h"

namespace xmptk {

// Limits of hostile input.
constexpr size_t kMaxPacketSize = size_t(1) << 30;  // 1 GiB
constexpr size_t kMaxElementDepth = 256;

void ParseRDF(std::string_view packet, XMP_OptionBits options, XMPMetaImpl* meta);

}  // namespace xmptk

#endif
