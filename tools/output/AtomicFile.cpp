#include "output/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* action, int error) {
  throw OutputError("cannot write " + path + ": " + action + ": " + std::strerror(error));
}

// The file the path finally names: a symbolic link is followed to its target.
std::string ResolveDestination(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::vector<char> buf(PATH_MAX + 1);
    if (::realpath(path.c_str(), buf.data())) return buf.data();
  }
  return path;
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

void WriteAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, "write", errno);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Removes the temporary file unless the rename took it over.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& folder, const std::string& name, const std::string& shownPath) {
    m_path = folder + "/." + name + ".qelchrono-XXXXXX";
    std::vector<char> templ(m_path.begin(), m_path.end());
    templ.push_back('\0');
    m_fd = ::mkstemp(templ.data());
    if (m_fd < 0) Fail(shownPath, "cannot create a temporary file in its folder", errno);
    m_path = templ.data();
  }
  ~TemporaryFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_path; }
  void Close(const std::string& shownPath) {
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) Fail(shownPath, "close", errno);
  }
  void Committed() { m_committed = true; }

 private:
  std::string m_path;
  int m_fd = -1;
  bool m_committed = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty()) throw OutputError("cannot write: empty output path");
  const std::string destination = ResolveDestination(path);
  struct stat existing {};
  bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw OutputError("cannot write " + path + ": is a directory");
  if (exists && !S_ISREG(existing.st_mode)) throw OutputError("cannot write " + path + ": not a regular file");

  const std::string folder = FolderOf(destination);
  TemporaryFile temp(folder, NameOf(destination), path);
  WriteAll(temp.Descriptor(), content, path);
  if (::fchmod(temp.Descriptor(), exists ? (existing.st_mode & 07777) : NewFileMode()) != 0)
    Fail(path, "chmod", errno);
  if (::fsync(temp.Descriptor()) != 0) Fail(path, "fsync", errno);
  temp.Close(path);
  if (::rename(temp.Path().c_str(), destination.c_str()) != 0) Fail(path, "rename", errno);
  temp.Committed();
  // Make the rename itself durable; a folder that cannot be synced (some
  // file systems) does not undo a completed write.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteOutput(const std::string& path, std::string_view content) {
  if (path != "-") return WriteFileAtomically(path, content);
  std::fwrite(content.data(), 1, content.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace qelchrono::tool
