#include "qelmedia/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Destination.h"

namespace qelmedia {
namespace {

// Temporary names: "." NAME ".qelchrono-" KIND "-" 8 random characters "-"
// 8 hex digits of a check over KIND, NAME, the random part and the user.
constexpr std::string_view kMarker = ".qelchrono-";
constexpr std::string_view kWriting = "tmp";  // a write in progress (or killed)
constexpr std::string_view kCopying = "copy"; // complete new content of a rewrite through the inode
constexpr std::size_t kRandomLength = 8;
constexpr std::size_t kCheckLength = 8;
// A named temporary this old whose writer no longer holds its lock is stale.
constexpr std::time_t kStaleSeconds = 10;
// Symbolic links followed at most, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

[[noreturn]] void Fail(const std::string& path, const char* action, int error) {
  throw MediaError("cannot write " + path + ": " + action + ": " + std::strerror(error));
}

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw MediaError("cannot write " + path + ": " + reason);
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

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// FNV-1a over the parts, folded to 32 bits, as 8 hex digits.
std::string MarkCheck(std::string_view kind, std::string_view name, std::string_view random) {
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&](std::string_view part) {
    for (char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;  // separator
  };
  mix("qelchrono temporary file");
  mix(kind);
  mix(name);
  mix(random);
  mix(std::to_string(::geteuid()));
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
  return text;
}

std::string RandomPart() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomLength];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Without getrandom (never on a supported kernel): time and address bits.
  unsigned seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid() << 8) ^
                  static_cast<unsigned>(std::clock());
  std::string out;
  for (std::size_t i = 0; i < kRandomLength; ++i) {
    if (got < sizeof bytes) bytes[i] = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    out += kChars[bytes[i] % (sizeof kChars - 1)];
  }
  return out;
}

std::string TemporaryName(std::string_view kind, const std::string& name) {
  const std::string random = RandomPart();
  return "." + name + std::string(kMarker) + std::string(kind) + "-" + random + "-" + MarkCheck(kind, name, random);
}

// Whether `name` is a temporary of a killed write of this user (kind "tmp",
// a check that matches).
bool IsOurTemporaryName(const std::string& name) {
  const std::size_t tail = kMarker.size() + kWriting.size() + 1 + kRandomLength + 1 + kCheckLength;
  if (name.size() < 2 + tail || name[0] != '.') return false;
  const std::size_t marker = name.size() - tail;
  if (name.compare(marker, kMarker.size(), kMarker) != 0) return false;
  std::size_t at = marker + kMarker.size();
  if (name.compare(at, kWriting.size(), kWriting) != 0 || name[at + kWriting.size()] != '-') return false;
  at += kWriting.size() + 1;
  const std::string random = name.substr(at, kRandomLength);
  if (name[at + kRandomLength] != '-') return false;
  const std::string check = name.substr(at + kRandomLength + 1);
  return check == MarkCheck(kWriting, name.substr(1, marker - 1), random);
}

// Removes temporaries of ours in the folder that a killed writer left: the
// name carries our mark, the file is ours, old, and no live writer holds its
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

void SyncFolder(const std::string& folder) {
  // A folder that cannot be synced (some file systems) does not undo a
  // completed write.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Whether the writing user may follow the link `link` (lstat gave st): it
// and its folder belong to the user or root.
bool MayFollow(const std::string& link, const struct stat& st) {
  const uid_t me = ::geteuid();
  auto trusted = [me](uid_t owner) { return owner == me || owner == 0; };
  if (!trusted(st.st_uid)) return false;
  struct stat folder {};
  return ::stat(FolderOf(link).c_str(), &folder) == 0 && trusted(folder.st_uid);
}

// The refusal a replacing write makes of an existing file (st) by its
// permission: access(W_OK) for a user, the write bits for root.
void CheckMayWrite(const std::string& shown, const std::string& destination, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) Refuse(shown, "is a directory");
  if (!S_ISREG(st.st_mode)) Refuse(shown, "not a regular file");
  if (::geteuid() == 0 && (st.st_mode & 0222) == 0)
    Refuse(shown, "the file is read-only (mode " + Octal(st.st_mode) + ")");
  if (::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES) Refuse(shown, "permission denied (mode " + Octal(st.st_mode) + ")");
    Fail(shown, "access", errno);
  }
}

// The extended attributes of a file (by path: the destination is no link).
std::vector<std::string> AttributeNames(const std::string& path, int fd) {
  std::vector<char> list;
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return {};
    list.resize(static_cast<std::size_t>(size));
    size = fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::llistxattr(path.c_str(), list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// Gives the temporary (fd) what the file it replaces has: owner and group,
// extended attributes (only those), mode. Returns "" when all of it was
// given, else why not.
std::string CarryIdentity(int fd, const std::string& original, const struct stat& st) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return std::string("cannot read the new file: ") + std::strerror(errno);
  if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
    return "its owner and group (uid " + std::to_string(st.st_uid) + ", gid " + std::to_string(st.st_gid) +
           ") cannot be given by this user";
  const std::vector<std::string> wanted = AttributeNames(original, -1);
  // What the new file got by itself (a folder's default ACL, a label) and
  // the original lacks goes.
  for (const std::string& name : AttributeNames("", fd))
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0)
      return "the new file's attribute " + name + " cannot be removed";
  for (const std::string& name : wanted) {
    std::vector<char> value;
    ssize_t size = ::lgetxattr(original.c_str(), name.c_str(), nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = ::lgetxattr(original.c_str(), name.c_str(), value.data(), value.size());
    }
    if (size < 0) return "its extended attribute " + name + " cannot be read";
    if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
      return "its extended attribute " + name + " cannot be given by this user";
  }
  // Last: a change of owner clears set-user-ID and set-group-ID bits.
  if (::fchmod(fd, st.st_mode & 07777) != 0) return "its mode " + Octal(st.st_mode) + " cannot be given";
  return "";
}

void CopyDescriptor(int from, int to, std::uint64_t size, const std::string& shown) {
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - done));
    ssize_t n = ::pread(from, buffer.data(), want, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(shown, "read the new content", errno);
    if (n == 0) Refuse(shown, "the new content shrank while it was copied");
    for (ssize_t written = 0; written < n;) {
      ssize_t w = ::pwrite(to, buffer.data() + written, static_cast<std::size_t>(n - written),
                           static_cast<off_t>(done + static_cast<std::uint64_t>(written)));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) Fail(shown, "write", errno);
      written += w;
    }
    done += static_cast<std::uint64_t>(n);
  }
}

// The file being written: unnamed (O_TMPFILE) when the file system allows,
// else named and locked. Removed unless committed.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& folder, const std::string& name, const std::string& shownPath)
      : m_folder(folder), m_name(name), m_shown(shownPath) {
    // Leftovers of writers killed while they held a named temporary (on file
    // systems without unnamed files, or in the instant between link and
    // rename) go first.
    RemoveStaleTemporaries(folder);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      ::flock(m_fd, LOCK_EX | LOCK_NB);
      return;
    }
    MakeNamed();
  }
  ~TemporaryFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_keep && !m_path.empty()) ::unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return m_fd; }

  // Gives the written file the destination's name in one step.
  void Commit(const std::string& destination) {
    if (m_path.empty()) {
      // A new destination gets the unnamed file's data under its own name in
      // one step, so nothing of ours is ever seen by name. An existing one
      // cannot be replaced by linkat: the file gets a marked name first, then
      // rename replaces the destination. The lock on the still open
      // descriptor keeps a cleaner away meanwhile.
      if (LinkAs(destination) == 0) {
        Finish();
        return;
      }
      Name(kWriting);
    }
    if (::rename(m_path.c_str(), destination.c_str()) != 0) Fail(m_shown, "rename", errno);
    Finish();
  }

  // Gives the written file a name of the "copy" kind that no sweep removes,
  // for as long as its content is the only complete copy; returns it.
  const std::string& NameForCopy() {
    if (!m_path.empty()) {
      const std::string named = m_folder + "/" + TemporaryName(kCopying, m_name);
      if (::rename(m_path.c_str(), named.c_str()) != 0) Fail(m_shown, "rename the new file", errno);
      m_path = named;
    } else {
      Name(kCopying);
    }
    return m_path;
  }

  // The named file stays (the write through the inode failed half way).
  void Keep() { m_keep = true; }
  // The named file goes now.
  void Remove() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
    m_path.clear();
  }

 private:
  // 0 when the unnamed file now has the name `path`, else errno.
  int LinkAs(const std::string& path) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
    int linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, linking the descriptor itself (needs privilege).
    if (linked != 0 && errno == ENOENT) linked = ::linkat(m_fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    return linked == 0 ? 0 : errno;
  }

  void Name(std::string_view kind) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = m_folder + "/" + TemporaryName(kind, m_name);
      const int error = LinkAs(candidate);
      if (error == 0) {
        m_path = candidate;
        return;
      }
      if (error != EEXIST) Fail(m_shown, "link the new file into its folder", error);
    }
    Fail(m_shown, "link the new file into its folder", EEXIST);
  }

  void Finish() {
    m_path.clear();
    int fd = m_fd;
    m_fd = -1;
    ::close(fd);
  }

  void MakeNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = m_folder + "/" + TemporaryName(kWriting, m_name);
      m_fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (m_fd >= 0) {
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        m_path = candidate;
        return;
      }
      if (errno != EEXIST) break;
    }
    Fail(m_shown, "cannot create a temporary file in its folder", errno);
  }

  std::string m_folder, m_name, m_shown, m_path;
  int m_fd = -1;
  bool m_keep = false;
};

// The new content (synced in `temp`) copied over the existing file's own
// inode, which keeps its links, owner and attributes.
void RewriteThroughInode(TemporaryFile& temp, const std::string& destination, const struct stat& st,
                         const std::string& shown) {
  const std::string& copy = temp.NameForCopy();
  SyncFolder(FolderOf(destination));
  struct stat written {};
  if (::fstat(temp.Descriptor(), &written) != 0) Fail(shown, "stat the new file", errno);
  const std::uint64_t size = static_cast<std::uint64_t>(written.st_size);
  int fd = ::open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(shown, "open", errno);
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    Refuse(shown, "the file was replaced while it was written");
  }
  // Room first: a full disk refuses here, before a byte of the file changes.
  if (size > static_cast<std::uint64_t>(now.st_size)) {
    int reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      int error = errno;
      ::close(fd);
      Fail(shown, "reserve space", error);
    }
  }
  try {
    CopyDescriptor(temp.Descriptor(), fd, size, shown);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) Fail(shown, "truncate", errno);
    if (::fsync(fd) != 0) Fail(shown, "fsync", errno);
  } catch (const MediaError& e) {
    ::close(fd);
    temp.Keep();
    throw MediaError(std::string(e.what()) + " (the file may be partly rewritten; its complete new content is in " +
                     copy + ")");
  }
  ::close(fd);
  temp.Remove();
  SyncFolder(FolderOf(destination));
}

WriteResult Save(const std::string& path, const ContentWriter& writer) {
  if (path.empty()) throw MediaError("cannot write: empty output path");
  const std::string destination = ResolveDestination(path);
  struct stat existing {};
  const bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists) CheckMayWrite(path, destination, existing);

  const std::string folder = FolderOf(destination);
  TemporaryFile temp(folder, NameOf(destination), path);
  writer(temp.Descriptor());
  WriteResult result;
  if (!exists) {
    if (::fchmod(temp.Descriptor(), NewFileMode()) != 0) Fail(path, "chmod", errno);
  } else {
    // A rename would split the links; else the temporary takes on what the
    // old file was, or says why it cannot.
    result.reason = existing.st_nlink > 1 ? "it has " + std::to_string(existing.st_nlink) + " hard links"
                                          : CarryIdentity(temp.Descriptor(), destination, existing);
  }
  if (::fsync(temp.Descriptor()) != 0) Fail(path, "fsync", errno);
  if (!result.reason.empty()) {
    result.method = WriteMethod::kRewrittenInPlace;
    RewriteThroughInode(temp, destination, existing, path);
    return result;
  }
  temp.Commit(destination);
  SyncFolder(folder);
  result.method = exists ? WriteMethod::kReplaced : WriteMethod::kCreated;
  return result;
}

}  // namespace

namespace detail {

int OpenExistingForPatch(const std::string& path) {
  const std::string destination = ResolveDestination(path);
  struct stat st {};
  if (::stat(destination.c_str(), &st) != 0) Fail(path, "stat", errno);
  CheckMayWrite(path, destination, st);
  int fd = ::open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(path, "open", errno);
  return fd;
}

}  // namespace detail

const char* WriteMethodName(WriteMethod method) {
  switch (method) {
    case WriteMethod::kCreated: return "created";
    case WriteMethod::kReplaced: return "replaced atomically";
    case WriteMethod::kPatched: return "patched in place";
    case WriteMethod::kRewrittenInPlace: return "rewritten through its own inode (not atomic)";
  }
  return "written";
}

std::string ResolveDestination(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;  // a new file, or the missing target of a dangling link
      Fail(path, "cannot look up the output", errno);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    if (!MayFollow(current, st))
      Refuse(path, "refusing to follow the symbolic link " + current +
                       ": it or its folder belongs to another user (uid " + std::to_string(st.st_uid) + ")");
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

WriteResult SaveFile(const std::string& path, const ContentWriter& writer) { return Save(path, writer); }

WriteResult SaveFile(const std::string& path, std::string_view content) {
  return Save(path, [&](int fd) { WriteAllToDescriptor(fd, content, path); });
}

void WriteFileAtomically(const std::string& path, const ContentWriter& writer) { Save(path, writer); }

void WriteFileAtomically(const std::string& path, std::string_view content) { SaveFile(path, content); }

std::string TemporaryFileName(const std::string& name) { return TemporaryName(kWriting, name); }

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace qelmedia
