#ifndef QELCHRONO_INTERCHANGE_LINETEXT_H
#define QELCHRONO_INTERCHANGE_LINETEXT_H

#include <string>

namespace qelchrono {
namespace interchange {

// A text for a line-based format: line breaks, tabs and other control
// characters become spaces, so a name can never start a line of its own.
std::string OneLine(const std::string& text);

}  // namespace interchange
}  // namespace qelchrono

#endif
