#ifndef QELCHRONO_INTERCHANGE_XMLESCAPE_H
#define QELCHRONO_INTERCHANGE_XMLESCAPE_H

#include <string>

namespace qelchrono {
namespace interchange {

// Text for an XML attribute value: markup characters as entities, control
// characters XML 1.0 cannot hold as spaces, bytes that are not UTF-8 as
// U+FFFD, so any name gives a well-formed document.
std::string XmlAttribute(const std::string& text);

}  // namespace interchange
}  // namespace qelchrono

#endif
