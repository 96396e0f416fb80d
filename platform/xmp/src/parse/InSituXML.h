#ifndef XMPTOOLKIT_PARSE_INSITUXML_H
#define XMPTOOLKIT_PARSE_INSITUXML_H

// The fast XML layer of the packet parser: pugixml in place over a copy of
// the packet, with namespace scoping done here, handing the same events as
// the namespace-aware expat parser (names as "uri\1local\1prefix", attributes
// in document order without the xmlns declarations, text in document order).
//
// It only vouches for the plain XML that packets are made of: elements,
// attributes, text without references, processing instructions, names in
// ASCII. Anything else (a reference, a comment, CDATA, a DOCTYPE, an XML
// declaration, a control character, a non-ASCII name, anything pugixml or the
// namespace rules here refuse) makes it give up, and the caller reads the
// packet again with expat, which decides, so that every error and every
// limit is reported exactly as expat's reading reports it.

#include <cstddef>
#include <string_view>

namespace xmptk {

class XMLEventSink {
 public:
  virtual ~XMLEventSink() = default;
  // attrs: name, value, name, value, ..., null.
  virtual void StartElement(const char* name, const char** attrs) = 0;
  virtual void EndElement() = 0;
  virtual void Text(const char* text, size_t length) = 0;
  // The sink refused what it was given: no more events.
  virtual bool Failed() const = 0;
};

// Packets above this size go to expat directly: the copy and pugixml's
// nodes cost a few times the packet's size while they live.
constexpr size_t kMaxInSituPacket = size_t(128) << 20;

// True when the packet was read here: every event went to sink (which may
// have failed). False when the packet needs expat's reading; the sink may
// have seen some events and must then be discarded.
bool ReadInSitu(std::string_view packet, XMLEventSink& sink);

}  // namespace xmptk

#endif
