#ifndef QELCHRONO_INTERCHANGE_XMLINPUT_H
#define QELCHRONO_INTERCHANGE_XMLINPUT_H

// XML interchange files as the readers take them: parsed by pugixml with
// its entity decoding turned off, so that a text is decoded here, whole,
// with its length (pugixml's own decoding writes "&#0;" as a NUL that ends
// its C text, which would cut a name silently).

#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>
#include <qelchrono/InterchangeMarker.h>

#include "interchange/ImportError.h"
#include "time/TickArithmetic.h"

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
  // A time in ticks computed at `node`, refused there ("time out of
  // range") outside -INT64_MAX .. INT64_MAX - 1 (INT64_MAX is no time).
  std::int64_t CheckedTicks(ticks::Wide value, const pugi::xml_node& node) const;

 private:
  std::string Decoded(const char* raw, const pugi::xml_node& node) const;

  const std::string& m_text;
  pugi::xml_document m_document;
};

// The markers of an XML interchange file: `text` within
// InterchangeImport::kMaxInputBytes, parsed, and read by a `Reader` made of
// the XmlInput, whose Document() fills its `markers`.
template <class Reader>
std::vector<InterchangeMarker> ReadXmlMarkers(const std::string& text) {
  CheckInputSize(text, "line 1");
  const XmlInput input(text);
  Reader reader(input);
  reader.Document();
  return std::move(reader.markers);
}

}  // namespace interchange
}  // namespace qelchrono

#endif
