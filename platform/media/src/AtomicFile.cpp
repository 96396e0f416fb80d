#include "qelmedia/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace qelmedia {
namespace {

// The name part every temporary file of ours carries: ".NAME" + kMarker + 6
// characters from mkstemp.
constexpr std::string_view kMarker = ".qelchrono-";
// A named temporary this old whose writer no longer holds its lock is stale.
constexpr std::time_t kStaleSeconds = 10;
// Symbolic links followed at most, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;

[[noreturn]] void Fail(const std::string& path, const char* action, int error) {
  throw MediaError("cannot write " + path + ": " + action + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool IsOurTemporaryName(const std::string& name) {
  if (name.size() < 1 + kMarker.size() + 6 || name[0] != '.') return false;
  return name.compare(name.size() - 6 - kMarker.size(), kMarker.size(), kMarker) == 0;
}

// Removes temporaries of ours in the folder that a killed writer left: the
// name pattern matches, the file is ours, old, and no live writer holds its
// lock (a writer locks its temporary for as long as it exists).
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::time_t now = std::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsOurTemporaryName(name)) continue;
    const std::string path = folder + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        now - st.st_mtime >= kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat named {};
      // Still the same file under that name: remove it while it is locked.
      if (::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev)
        ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// The file being written: unnamed (O_TMPFILE) when the file system allows,
// else named and locked. Removed unless Commit gave it the destination's name.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& folder, const std::string& name, const std::string& shownPath)
      : m_folder(folder), m_name(name), m_shown(shownPath) {
    // Leftovers of writers killed while they held a named temporary (on file
    // systems without unnamed files, or in the instant between link and
    // rename) go first.
    RemoveStaleTemporaries(folder);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      m_unnamed = true;
      ::flock(m_fd, LOCK_EX | LOCK_NB);
      return;
    }
    m_path = MakeNamed();
  }
  ~TemporaryFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_path.empty()) ::unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return m_fd; }

  // Gives the written file the destination's name in one step.
  void Commit(const std::string& destination) {
    if (m_unnamed) {
      // A new destination gets the unnamed file's data under its own name in
      // one step, so nothing of ours is ever seen by name. An existing one
      // cannot be replaced by linkat: the file gets a name of our pattern
      // first, then rename replaces the destination. The lock on the still
      // open descriptor keeps a cleaner away meanwhile.
      std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
      if (LinkDescriptor(procPath, destination)) {
        Finish();
        return;
      }
      for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        std::string candidate = m_folder + "/." + m_name + std::string(kMarker) + RandomSuffix();
        int linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc, linking the descriptor itself (needs privilege).
        if (linked != 0 && errno == ENOENT) linked = ::linkat(m_fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        if (linked == 0)
          m_path = candidate;
        else if (errno != EEXIST)
          Fail(m_shown, "link the new file into its folder", errno);
      }
      if (m_path.empty()) Fail(m_shown, "link the new file into its folder", EEXIST);
    }
    if (::rename(m_path.c_str(), destination.c_str()) != 0) Fail(m_shown, "rename", errno);
    Finish();
  }

 private:
  // True when the destination did not exist and now names the written file.
  bool LinkDescriptor(const std::string& procPath, const std::string& destination) {
    int linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)
      linked = ::linkat(m_fd, "", AT_FDCWD, destination.c_str(), AT_EMPTY_PATH);
    return linked == 0;
  }

  void Finish() {
    m_committed = true;
    int fd = m_fd;
    m_fd = -1;
    ::close(fd);
  }

  static std::string RandomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    unsigned seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid() << 8) ^
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&suffix));
    for (int i = 0; i < 6; ++i) {
      seed = seed * 1103515245u + 12345u + static_cast<unsigned>(std::clock());
      suffix += kChars[(seed >> 16) % (sizeof kChars - 1)];
    }
    return suffix;
  }

  std::string MakeNamed() {
    std::string templ = m_folder + "/." + m_name + std::string(kMarker) + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    m_fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (m_fd < 0) Fail(m_shown, "cannot create a temporary file in its folder", errno);
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    return buf.data();
  }

  std::string m_folder, m_name, m_shown, m_path;
  int m_fd = -1;
  bool m_unnamed = false;
  bool m_committed = false;
};

}  // namespace

std::string ResolveDestination(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;  // a new file, or the missing target of a dangling link
      Fail(path, "cannot look up the output", errno);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(PATH_MAX + 1);
    ssize_t length = ::readlink(current.c_str(), target.data(), PATH_MAX);
    if (length < 0) Fail(path, "cannot read the symbolic link", errno);
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) Fail(path, "the symbolic link is empty", ENOENT);
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  throw MediaError("cannot write " + path + ": symbolic links loop (more than 40 links)");
}

void WriteAllToDescriptor(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, "write", errno);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteFileAtomically(const std::string& path, const ContentWriter& writer) {
  if (path.empty()) throw MediaError("cannot write: empty output path");
  const std::string destination = ResolveDestination(path);
  struct stat existing {};
  bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw MediaError("cannot write " + path + ": is a directory");
  if (exists && !S_ISREG(existing.st_mode)) throw MediaError("cannot write " + path + ": not a regular file");

  const std::string folder = FolderOf(destination);
  TemporaryFile temp(folder, NameOf(destination), path);
  writer(temp.Descriptor());
  if (::fchmod(temp.Descriptor(), exists ? (existing.st_mode & 07777) : NewFileMode()) != 0)
    Fail(path, "chmod", errno);
  if (::fsync(temp.Descriptor()) != 0) Fail(path, "fsync", errno);
  temp.Commit(destination);
  // Make the rename itself durable; a folder that cannot be synced (some
  // file systems) does not undo a completed write.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  WriteFileAtomically(path, [&](int fd) { WriteAllToDescriptor(fd, content, path); });
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace qelmedia
