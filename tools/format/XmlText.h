#ifndef QELCHRONO_TOOLS_FORMAT_XMLTEXT_H
#define QELCHRONO_TOOLS_FORMAT_XMLTEXT_H

#include <string>

namespace qelchrono::tool {

// Text made safe for XML character data and attribute values: invalid UTF-8
// becomes U+FFFD, characters XML 1.0 does not allow are dropped, and
// & < > " ' are written as references.
std::string EscapeXml(const std::string& text);

}  // namespace qelchrono::tool

#endif
