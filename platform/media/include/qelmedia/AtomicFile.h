#ifndef QELMEDIA_ATOMICFILE_H
#define QELMEDIA_ATOMICFILE_H

// Writing a file so that a failure, or the process being killed, never leaves
// a half-written destination or a stray temporary file behind.
//
// The content goes to an unnamed temporary file in the destination's folder
// (O_TMPFILE), is synced, and is then given the destination's name in one
// step (linkat + rename). Where the file system has no unnamed files, a named
// temporary ".NAME.qelchrono-XXXXXX" is used. Stale temporaries of that
// pattern (ours, at least 10 s old, their writer gone: no lock held) are
// removed by every write into that folder.
//
// Symbolic links: a live link is followed (its target is replaced, the link
// stays); a dangling link is followed and its target created; a link that
// loops is refused. A new file gets 0666 & ~umask; an existing one keeps its
// mode.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qelmedia/Export.h"
#include "qelmedia/MediaFile.h"

namespace qelmedia {

// Receives the file descriptor of the temporary file and writes the whole
// content into it (WriteAllToDescriptor helps).
using ContentWriter = std::function<void(int fd)>;

// Throws MediaError "cannot write PATH: step: reason"; the destination is
// then as it was and no temporary file remains.
QELMEDIA_API void WriteFileAtomically(const std::string& path, std::string_view content);
QELMEDIA_API void WriteFileAtomically(const std::string& path, const ContentWriter& writer);

// Writes all bytes to fd at its current position (MediaError naming path).
QELMEDIA_API void WriteAllToDescriptor(int fd, std::string_view content, const std::string& path);

// The path a write to `path` finally changes: symbolic links followed, also
// to a target that does not exist yet. MediaError for a loop.
QELMEDIA_API std::string ResolveDestination(const std::string& path);

// True when both paths name one existing file (same device and inode).
QELMEDIA_API bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace qelmedia

#endif
