#ifndef QELMEDIA_SRC_DESTINATION_H
#define QELMEDIA_SRC_DESTINATION_H

// The checks every write makes of its destination (qelmedia/AtomicFile.h),
// for the writers of this layer that change a file in place.

#include <string>

namespace qelmedia::detail {

// Opens the existing regular file `path` (links followed by the write rule)
// for writing bytes over it, after the permission check a replacing write
// makes: MediaError "cannot write PATH: ..." when refused.
int OpenExistingForPatch(const std::string& path);

}  // namespace qelmedia::detail

#endif
