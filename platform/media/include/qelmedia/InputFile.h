#ifndef QELMEDIA_INPUTFILE_H
#define QELMEDIA_INPUTFILE_H

// Opening and reading input files so that no input can make a reader block
// or take memory without bound.
//
// A named input must be a regular file: it is opened with O_NONBLOCK (a FIFO
// without a writer does not block the open), checked by fstat, and a FIFO, a
// socket or a device (/dev/zero, /dev/urandom, a terminal, a disk) is refused
// at once, through any symbolic link, before a byte is read. A stream the
// caller already holds (standard input) is read with the limit: at most
// limit + 1 bytes, then refused.
//
// Errors are InputFileError (a MediaError) "NAME: reason", with the errno of
// the failed call where there is one (ENOENT, EACCES, EISDIR, EFBIG; 0 for
// a file that is not a regular one).

#include <cstdint>
#include <string>

#include "qelmedia/Export.h"
#include "qelmedia/MediaFile.h"

namespace qelmedia {

class QELMEDIA_API InputFileError : public MediaError {
 public:
  InputFileError(const std::string& path, const std::string& reason, int systemError)
      : MediaError(path + ": " + reason), m_path(path), m_systemError(systemError) {}
  const std::string& Path() const noexcept { return m_path; }
  int SystemError() const noexcept { return m_systemError; }

 private:
  std::string m_path;
  int m_systemError;
};

// A regular file open for reading (pread/read; never mapped).
class QELMEDIA_API InputFile {
 public:
  // MediaError "PATH: cannot open: ...", "PATH: is a directory", or
  // "PATH: not a regular file (a FIFO|a character device|a block
  // device|a socket)".
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int Descriptor() const { return m_fd; }
  // The size fstat gave when the file was opened.
  std::uint64_t Size() const { return m_size; }

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

// The whole of a regular file of at most `limit` bytes, read with read(2):
// "PATH: file is larger than LIMIT" before anything is read when fstat shows
// more, and the same when the file grows past it while it is read.
QELMEDIA_API std::string ReadWholeFile(const std::string& path, std::uint64_t limit);

// The first `length` bytes of a regular file (fewer when it is shorter),
// with InputFile's checks: for telling a format by its head.
QELMEDIA_API std::string ReadFileHead(const std::string& path, std::size_t length);

// Everything a descriptor yields until its end (a pipe, a terminal, a
// device, a file), at most `limit` bytes: "NAME: input is larger than LIMIT"
// as soon as byte limit + 1 arrives.
QELMEDIA_API std::string ReadWholeStream(int fd, std::uint64_t limit, const std::string& name);

// "1 GiB", "256 MiB", "4 KiB", "100 bytes": a limit as messages show it.
QELMEDIA_API std::string DescribeByteCount(std::uint64_t bytes);

}  // namespace qelmedia

#endif
