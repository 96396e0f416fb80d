#ifndef QELCHRONO_INTERCHANGE_XMLESCAPE_H
#define QELCHRONO_INTERCHANGE_XMLESCAPE_H

#include <string>

namespace qelchrono {
namespace interchange {

// Text for an XML attribute value or character data (qelchrono/XmlText.h).
std::string XmlAttribute(const std::string& text);

}  // namespace interchange
}  // namespace qelchrono

#endif
