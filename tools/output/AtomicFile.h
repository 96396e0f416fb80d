#ifndef QELCHRONO_TOOLS_OUTPUT_ATOMICFILE_H
#define QELCHRONO_TOOLS_OUTPUT_ATOMICFILE_H

// Writing output so that a failure never leaves a half-written or damaged
// file, or a temporary file, behind: the media-file layer's atomic write
// (qelmedia/AtomicFile.h: unnamed temporary file in the destination's
// folder, fsync, rename). A live or dangling symbolic link as destination is
// followed (its target is written, the link stays); a looping one is
// refused. A new file gets the usual 0666 & ~umask mode; an existing one
// keeps its mode.

#include <string>
#include <string_view>

#include <qelmedia/WriteMethod.h>

namespace qelchrono::tool {

// Throws OutputError (exit 3) naming the file and the reason; the
// destination is then as it was, and the temporary file is removed.
void WriteFileAtomically(const std::string& path, std::string_view content);

// Writes to standard output for "-", else WriteFileAtomically.
void WriteOutput(const std::string& path, std::string_view content);

// A note on standard error when the write was not the atomic one: a file
// rewritten through its own inode (to keep its hard links or owner).
void NoteWriteMethod(const std::string& path, const qelmedia::WriteResult& result);

// True when both paths name one existing file (same device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace qelchrono::tool

#endif
