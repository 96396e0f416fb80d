#ifndef QELCHRONO_XMLTEXT_H
#define QELCHRONO_XMLTEXT_H

// Text for XML character data or an attribute value, as every XML the
// library and its tool write it (FCPXML, SVG): markup characters as
// entities, tab and line breaks as character references, other control
// characters XML 1.0 cannot hold as spaces, U+FFFE/U+FFFF and bytes that are
// not UTF-8 as U+FFFD, so any text gives a well-formed document.

#include <string>

#include <qelchrono/Export.h>

namespace qelchrono {

QELCHRONO_API std::string XmlText(const std::string& text);

}  // namespace qelchrono

#endif
