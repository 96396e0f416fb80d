#include <qelchrono/Version.h>

namespace qelchrono {

// Compiled into the library, so a program linked against another build of
// it learns which one it runs with.
const char* GetVersionString() noexcept { return QELCHRONO_VERSION_STRING; }

}  // namespace qelchrono
