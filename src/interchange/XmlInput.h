#ifndef QELCHRONO_INTERCHANGE_XMLINPUT_H
#define QELCHRONO_INTERCHANGE_XMLINPUT_H

// XML interchange files as the readers take them: parsed by pugixml with
// its entity decoding turned off, so that a text is decoded here, whole,
// with its length (pugixml's own decoding writes "&#0;" as a NUL that ends
// its C text, which would cut a name silently).

#include <string>

#include <pugixml.hpp>

namespace qelchrono {
namespace interchange {

class XmlInput {
 public:
  // Parses `text` (kept by reference: it must outlive this object); a
  // malformed document is refused at its line.
  explicit XmlInput(const std::string& text);

  const pugi::xml_document& Document() const { return m_document; }
  // "line N" of a node, for an error.
  std::string Where(const pugi::xml_node& node) const;
  // An attribute's value, its references decoded ("" when absent).
  std::string Attribute(const pugi::xml_node& node, const char* name) const;
  // The text of an element's character data and CDATA sections.
  std::string Text(const pugi::xml_node& node) const;

 private:
  std::string Decoded(const char* raw, const pugi::xml_node& node) const;

  const std::string& m_text;
  pugi::xml_document m_document;
};

}  // namespace interchange
}  // namespace qelchrono

#endif
