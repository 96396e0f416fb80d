#ifndef XMPTOOLKIT_SERIALIZE_RDFSERIALIZER_H
#define XMPTOOLKIT_SERIALIZE_RDFSERIALIZER_H

// Canonical RDF/XML output of a tree, written into one string.

#include <cstddef>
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

// A string the serializer writes into in place: resize(string, n) makes it
// n bytes long, keeping its first bytes, and returns its storage;
// reserve(string, n), where given, makes room for n bytes without changing
// the text (and leaves a string that has the room as it is).
struct TextSink {
  void* string;
  char* (*resize)(void* string, size_t size);
  void (*reserve)(void* string, size_t capacity) = nullptr;
};

// Replaces the sink's text with the serialized tree (empty if it fails).
void SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options, const TextSink& out);
std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options);

}  // namespace xmptk

#endif
