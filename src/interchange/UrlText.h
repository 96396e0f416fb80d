#ifndef QELCHRONO_INTERCHANGE_URLTEXT_H
#define QELCHRONO_INTERCHANGE_URLTEXT_H

#include <string>

namespace qelchrono {
namespace interchange {

// An ingredient's file path as a URL: "file://" before an absolute path,
// a relative path kept relative; bytes outside the unreserved set, "/" and
// ":" are percent-encoded so the text is one valid URL whatever the name.
std::string FileUrl(const std::string& path);

}  // namespace interchange
}  // namespace qelchrono

#endif
