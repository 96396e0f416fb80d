#ifndef QELMEDIA_ATOMICFILE_H
#define QELMEDIA_ATOMICFILE_H

// Writing a file so that a failure, or the process being killed, never leaves
// a half-written destination, and a replaced file keeps what it was: owner,
// group, mode, extended attributes (ACLs included) and hard links.
//
// The content goes to an unnamed temporary file in the destination's folder
// (O_TMPFILE), is synced, and is then given the destination's name in one
// step: linkat for a new file; for an existing one the temporary gets the
// old file's owner and group (fchown), extended attributes (every one) and
// mode first, and rename puts it in place. Where that would lose something —
// the file has more than one hard link, or its owner, group or an attribute
// cannot be given by this user — the whole new content is written and
// synced to a named temporary first, then copied over the file's own inode
// and synced (space reserved first, so a full disk refuses before a byte
// changes); that path is not atomic: if the process dies during the copy,
// the complete new content stays beside the file as
// ".NAME.qelchrono-copy-XXXXXXXX-CCCCCCCC" until removed by hand.
//
// Temporary names carry a mark: ".NAME.qelchrono-tmp-XXXXXXXX-CCCCCCCC",
// CCCCCCCC a check over NAME, the random part and the user, so that no other
// program's file has it by chance. Every write into a folder first removes
// stale temporaries there: names with a valid mark, of this user, at least
// 10 s old, whose writer is gone (no lock held). Other files, "copy" files
// and names of an older form are never removed.
//
// Refused before anything is written (MediaError, the destination as it
// was): an existing destination that is not a regular file, and one the
// permission bits forbid writing — for a user other than root as
// access(W_OK) says; for root (who bypasses permission checks) when the mode
// has no write bit at all, e.g. 0444.
//
// Symbolic links (the destination and every link it leads through): a link
// is followed only when it and the folder holding it belong to the writing
// user or root, else the write is refused (so that a link another user
// planted in a shared folder such as /tmp never redirects a write); a
// dangling link is followed and its target created; a loop is refused. A
// new file gets 0666 & ~umask.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qelmedia/Export.h"
#include "qelmedia/MediaFile.h"
#include "qelmedia/WriteMethod.h"

namespace qelmedia {

// Receives the file descriptor of the temporary file and writes the whole
// content into it (WriteAllToDescriptor helps).
using ContentWriter = std::function<void(int fd)>;

// Throws MediaError "cannot write PATH: step: reason"; the destination is
// then as it was and no temporary file remains.
QELMEDIA_API void WriteFileAtomically(const std::string& path, std::string_view content);
QELMEDIA_API void WriteFileAtomically(const std::string& path, const ContentWriter& writer);

// The same, saying how the file was written (kCreated, kReplaced or
// kRewrittenInPlace) and why.
QELMEDIA_API WriteResult SaveFile(const std::string& path, std::string_view content);
QELMEDIA_API WriteResult SaveFile(const std::string& path, const ContentWriter& writer);

// Writes all bytes to fd at its current position (MediaError naming path).
QELMEDIA_API void WriteAllToDescriptor(int fd, std::string_view content, const std::string& path);

// The path a write to `path` finally changes: symbolic links followed by the
// rule above, also to a target that does not exist yet. MediaError for a
// loop or a link that may not be followed.
QELMEDIA_API std::string ResolveDestination(const std::string& path);

// A fresh marked temporary name for a file named `name` (no folder), of the
// kind a write in progress uses: what the stale sweep may remove.
QELMEDIA_API std::string TemporaryFileName(const std::string& name);

// True when both paths name one existing file (same device and inode).
QELMEDIA_API bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace qelmedia

#endif
