/*
 * Turns the paths given for an index run into a flat list of candidate files, with notes on the
 * directories that could not be read. WalkArchive makes each path absolute, then either lists it
 * as a file or hands it to WalkDirectory, which appends to the same ArchiveWalk. Below a
 * directory, names have to pass IsArchiveFileName, while a file given directly is taken whatever
 * its name. Overlapping paths can list a file twice, so callers drop duplicates.
 */
#include "index/ArchiveWalk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <qelmedia/MediaFile.h>

namespace qelchrono::index {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  // The cast matters: std::tolower is undefined for negative values other than EOF, which bytes of
  // non-ASCII names can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void WalkDirectory(const fs::path& root, ArchiveWalk& walk) {
  std::vector<std::string> found;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(dir, error);
    auto unreadable = [&] {
      walk.unreadable.push_back(dir.string());
      walk.failures.push_back({dir.string(), dir.string() + ": cannot read the directory: " + error.message()});
    };
    if (error) {
      unreadable();
      continue;
    }
    // An error from increment ends the loop, and the check after it records the directory as
    // unreadable; entries found before the error stay listed.
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (name.empty() || name[0] == '.') continue;
      std::error_code statError;
      const fs::file_status own = it->symlink_status(statError);
      if (fs::is_symlink(own)) {
        const fs::file_status target = fs::status(path, statError);
        // A link to a directory is not followed; a link that cannot be
        // resolved (a loop) is indexed as a failed file when it looks like one.
        if (fs::is_directory(target)) continue;
        if ((fs::is_regular_file(target) || statError) && ArchiveIndex::IsArchiveFileName(name)) found.push_back(path.string());
        continue;
      }
      if (fs::is_directory(own)) pending.push_back(path);
      else if (fs::is_regular_file(own) && ArchiveIndex::IsArchiveFileName(name)) found.push_back(path.string());
    }
    if (error) unreadable();
  }
  // Directory iteration has no specified order. Whole paths are compared, so a-b/x.mov comes
  // before a/x.mov, because '-' sorts below '/'.
  std::sort(found.begin(), found.end());
  walk.files.insert(walk.files.end(), found.begin(), found.end());
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  // Purely textual, symbolic links are not resolved: /a/./b/../c/ becomes /a/c/, and the loop
  // below makes that /a/c but keeps a lone "/".
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  // The prefix must end at a separator: /media/ab starts with /media/a but is not below it. The
  // root "/" already ends in one, so it needs its own case.
  return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

ArchiveWalk WalkArchive(const std::vector<std::string>& paths) {
  if (paths.empty()) throw ArchiveIndexError("no path to index (files or directories)");
  ArchiveWalk walk;
  for (const std::string& given : paths) {
    const std::string root = AbsolutePath(given);
    std::error_code error;
    const fs::file_status status = fs::status(root, error);
    if (!fs::exists(status)) {
      // A dangling link still exists as a link, so it is passed on as a file instead of stopping
      // the run.
      const fs::file_status own = fs::symlink_status(root, error);
      if (!fs::is_symlink(own))
        throw ArchiveIndexError(given + ": no such file or directory (nothing was changed in the index)");
    }
    walk.roots.push_back(root);
    if (fs::is_directory(status)) WalkDirectory(root, walk);
    else walk.files.push_back(root);
  }
  return walk;
}

}  // namespace qelchrono::index

namespace qelchrono {

bool ArchiveIndex::IsArchiveFileName(const std::string& path) {
  if (qelmedia::FormatForExtension(path) != qelmedia::MediaFormat::kUnknown) return true;
  static const char* const kScannedExtensions[] = {".mxf", ".mkv", ".webm", ".mpg", ".mpeg", ".mts", ".m2ts",
                                                   ".flv", ".aif", ".aiff", ".tif", ".tiff", ".psd", ".dng",
                                                   ".heic", ".pdf", ".svg"};
  // Lower case on both sides, so CLIP.MXF matches ".mxf".
  const std::string extension = index::Lower(std::filesystem::path(path).extension().string());
  for (const char* known : kScannedExtensions)
    if (extension == known) return true;
  return false;
}

}  // namespace qelchrono
