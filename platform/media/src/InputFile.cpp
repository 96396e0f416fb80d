#include "qelmedia/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qelmedia {
namespace {

[[noreturn]] void Fail(const std::string& name, const std::string& reason, int error = 0) {
  throw InputFileError(name, reason, error);
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Reads into out[used..] until the end or until `limit` + 1 bytes are there;
// returns the bytes now held.
std::size_t ReadInto(int fd, std::string& out, std::size_t used, std::uint64_t limit, const std::string& name,
                     const char* tooLarge) {
  while (true) {
    if (used == out.size()) {
      if (out.size() > limit) Fail(name, tooLarge + DescribeByteCount(limit), EFBIG);
      const std::uint64_t grown = std::max<std::uint64_t>(out.size() * 2, 65536);
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, limit + 1)));
    }
    ssize_t n = ::read(fd, &out[used], out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Fail(name, std::string("cannot read: ") + std::strerror(error), error);
    }
    if (n == 0) return used;
    used += static_cast<std::size_t>(n);
    if (used > limit) Fail(name, tooLarge + DescribeByteCount(limit), EFBIG);
  }
}

}  // namespace

InputFile::InputFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer (or a device that waits for
  // a carrier) returns at once, so that fstat can refuse it.
  m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (m_fd < 0) {
    const int error = errno;
    Fail(path, std::string("cannot open: ") + std::strerror(error), error);
  }
  struct stat st {};
  std::string fault;
  int error = 0;
  if (::fstat(m_fd, &st) != 0) {
    error = errno;
    fault = std::string("cannot read: ") + std::strerror(error);
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
    fault = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    fault = std::string("not a regular file (") + KindOf(st.st_mode) + "); give its content on standard input (-)";
  }
  if (fault.empty()) {
    // A regular file reads the same either way; clear the flag so that a
    // file system with blocking reads is read normally.
    int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0) ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    m_size = static_cast<std::uint64_t>(st.st_size);
    return;
  }
  ::close(m_fd);
  m_fd = -1;
  Fail(path, fault, error);
}

InputFile::~InputFile() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string ReadWholeFile(const std::string& path, std::uint64_t limit) {
  InputFile file(path);
  if (file.Size() > limit) Fail(path, "file is larger than " + DescribeByteCount(limit), EFBIG);
  // The size fstat gave, + 1 so that the end shows as a short read; a file
  // that grew or shrank since is still read to its end, within the limit.
  std::string data(static_cast<std::size_t>(file.Size()) + 1, '\0');
  data.resize(ReadInto(file.Descriptor(), data, 0, limit, path, "file is larger than "));
  return data;
}

std::string ReadFileHead(const std::string& path, std::size_t length) {
  InputFile file(path);
  std::string head(length, '\0');
  std::size_t used = 0;
  while (used < length) {
    ssize_t n = ::read(file.Descriptor(), &head[used], length - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      Fail(path, std::string("cannot read: ") + std::strerror(error), error);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  head.resize(used);
  return head;
}

std::string ReadWholeStream(int fd, std::uint64_t limit, const std::string& name) {
  std::string data;
  data.resize(ReadInto(fd, data, 0, limit, name, "input is larger than "));
  return data;
}

std::string DescribeByteCount(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  std::string unit;
  std::uint64_t value = bytes;
  for (const char* name : kUnits) {
    if (value < 1024 || value % 1024 != 0) break;
    value /= 1024;
    unit = name;
  }
  if (unit.empty()) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  return std::to_string(value) + " " + unit;
}

}  // namespace qelmedia
