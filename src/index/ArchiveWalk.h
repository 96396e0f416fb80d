#ifndef QELCHRONO_INDEX_ARCHIVEWALK_H
#define QELCHRONO_INDEX_ARCHIVEWALK_H

// The files below the paths an index run is given.

#include <string>
#include <vector>

#include <qelchrono/ArchiveIndex.h>

namespace qelchrono::index {

struct ArchiveWalk {
  std::vector<std::string> roots;  // the paths given, absolute and normalised
  std::vector<std::string> files;  // each root's files in name order, roots in the order given
  // Directories that could not be read: the index keeps what it holds below them.
  std::vector<std::string> unreadable;
  std::vector<IndexFailure> failures;
};

// Directories are searched recursively: hidden entries are passed over, and
// symbolic links to directories are not followed (no loops); a symbolic
// link to a file counts as the file. ArchiveIndexError for a path that does
// not exist (a vanished archive root must not empty the index).
ArchiveWalk WalkArchive(const std::vector<std::string>& paths);

// An absolute, lexically normal path without a trailing "/".
std::string AbsolutePath(const std::string& path);

// True when `path` is `root` or lies below it.
bool IsUnder(const std::string& path, const std::string& root);

}  // namespace qelchrono::index

#endif
