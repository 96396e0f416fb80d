#ifndef XMPTOOLKIT_PARSE_INSITUXML_H
#define XMPTOOLKIT_PARSE_INSITUXML_H

// The fast XML layer of the packet parser: pugixml in place over a copy of
// the packet, with namespace scoping done here. It hands the tree builder
// names already resolved to interned names (a cache from the name as
// written to its QName, valid while the prefix keeps its binding), values by
// pointer and length (NUL-terminated, lasting until the read, or the piece
// of a large packet, ends), and on request an element's count of child
// elements, so that child arrays can be allocated once at their final size.
//
// It only vouches for the plain XML that packets are made of, in valid UTF-8
// without NUL bytes (checked here as the packet is copied): elements,
// attributes, text whose only references are the predefined entities and
// character references (decoded here), processing instructions outside the
// root element, names in ASCII. Anything else (another reference, a
// comment, CDATA, a DOCTYPE, an XML declaration, a control character, a
// non-ASCII name, a processing instruction inside the root element,
// anything pugixml or the namespace rules here refuse) makes it give up, and the caller reads the packet again with expat, which decides, so
// that every error and every limit is reported exactly as expat's reading
// reports it.
//
// Text runs made only of white space are handed on only when they are an
// element's whole content: elsewhere the tree builder ignores them.

#include <cstddef>
#include <string_view>

#include "core/Namespaces.h"

namespace xmptk {

// An attribute other than a namespace declaration.
struct XMLAttribute {
  const QName* name;       // null for a name without namespace
  std::string_view local;  // the local name
  const char* value;       // NUL-terminated
  size_t length;
};

// The number of child elements of the element being started, counted when
// asked (only while StartElement runs); unknown when read by expat.
class ChildElements {
 public:
  ChildElements() = default;
  ChildElements(size_t (*count)(const void*), const void* element) : m_count(count), m_element(element) {}
  bool Known() const { return m_count != nullptr; }
  size_t Count() const { return m_count(m_element); }

 private:
  size_t (*m_count)(const void*) = nullptr;
  const void* m_element = nullptr;
};

class XMLEventSink {
 public:
  virtual ~XMLEventSink() = default;
  // name: null for an element without namespace.
  virtual void StartElement(const QName* name, const XMLAttribute* attrs, size_t count, ChildElements children) = 0;
  virtual void EndElement() = 0;
  virtual void Text(const char* text, size_t length) = 0;
  // The sink refused what it was given: no more events.
  virtual bool Failed() const = 0;
  // Whether the next element's attributes are read: when not, their names
  // are left null, so that no namespace is registered for them.
  virtual bool WantsAttributeNames() const = 0;
  // The interned name of local in the namespace uri (not empty) written with
  // prefix ("" for the default namespace); called once per name as written
  // and binding of its prefix.
  virtual const QName* Intern(std::string_view uri, std::string_view prefix, std::string_view local) = 0;
  // The texts handed so far are about to be freed (a large packet is read
  // in pieces): a sink still holding one copies it now.
  virtual void KeepTexts() {}
};


// Packets above this size are read in pieces of about kInSituPiece bytes,
// one after another: the working copy and pugixml's nodes of a whole packet
// cost about three times its size while they live, those of a piece three
// times the piece. Texts and names handed to the sink then last until the
// piece ends (the sink is told by KeepTexts); an element still open where a
// piece ends comes with its count of child elements unknown.
constexpr size_t kMaxInSituPacket = size_t(128) << 20;
constexpr size_t kInSituPiece = size_t(16) << 20;

// True when the packet was read here: every event went to sink (which may
// have failed). False when the packet needs expat's reading; the sink may
// have seen some events and must then be discarded.
bool ReadInSitu(std::string_view packet, XMLEventSink& sink);
// The same in pieces of about pieceSize bytes whatever the packet's size
// (what ReadInSitu does above kMaxInSituPacket), for tests.
bool ReadInSituInPieces(std::string_view packet, XMLEventSink& sink, size_t pieceSize);

}  // namespace xmptk

#endif
