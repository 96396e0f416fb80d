#ifndef QELMEDIA_WRITEMETHOD_H
#define QELMEDIA_WRITEMETHOD_H

// How a write reached its destination (see qelmedia/AtomicFile.h).

#include <string>

#include "qelmedia/Export.h"

namespace qelmedia {

enum class WriteMethod {
  kCreated,           // a new file, named in one step
  kReplaced,          // renamed over the old file, which kept owner, mode and attributes: atomic
  kPatched,           // only the packet's bytes overwritten in the file itself (an edit that fits)
  kRewrittenInPlace,  // the whole new content copied over the file's own inode: not atomic
};

struct WriteResult {
  WriteMethod method = WriteMethod::kCreated;
  // For kRewrittenInPlace, why a rename would have lost something ("it has
  // 2 hard links", "its owner uid 1001 cannot be given by this user", ...).
  std::string reason;
};

// "created", "replaced atomically", "patched in place", "rewritten through
// its own inode (not atomic)".
QELMEDIA_API const char* WriteMethodName(WriteMethod method);

}  // namespace qelmedia

#endif
