#include "DocumentSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <qelmedia/MediaFile.h>

#include "Errors.h"
#include "app/ToolError.h"
#include "output/EditedXmpOutput.h"

namespace qelchrono::python {
namespace {

using qelmedia::MediaFormat;

// The toolkit refuses packets above 1 GiB; a pipe sending more is refused
// before it is all in memory.
constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;
constexpr const char* kBytesName = "<bytes>";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

std::string ReadStream(int fd, const std::string& path) {
  std::string data;
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno, path);
    }
    if (count == 0) return data;
    if (data.size() + static_cast<std::size_t>(count) > kMaxStreamBytes) throw FileError(EFBIG, path);
    data.append(buffer, static_cast<std::size_t>(count));
  }
}

template <class F>
qelmedia::XmpPacketRead ReadPacket(F&& read) {
  try {
    return std::forward<F>(read)();
  } catch (const qelmedia::MediaError& error) {
    throw NoPacketError(error.what());  // a damaged or hostile container
  }
}

// As the tool takes a read: a file of unknown kind must hold a packet; a
// known container without one is a document with empty metadata.
void Take(tool::XmpInput& input, const qelmedia::XmpPacketRead& read) {
  input.format = read.format;
  input.isSidecar = read.format == MediaFormat::kXmpSidecar;
  if (!read.found && read.format == MediaFormat::kUnknown)
    throw NoPacketError(input.displayName + ": no XMP packet found");
  if (read.packet.empty()) return;
  input.meta.ParseFromBuffer(read.packet.data(), static_cast<XMP_StringLen>(read.packet.size()), 0);
}

}  // namespace

tool::XmpInput ReadDocumentFile(const std::string& path) {
  tool::XmpInput input;
  input.path = path;
  input.displayName = path;
  // Opened here first so that a missing or unreadable file is reported with
  // its errno (FileNotFoundError, PermissionError ...).
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw FileError(errno, path);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) throw FileError(errno, path);
  if (S_ISDIR(status.st_mode)) throw FileError(EISDIR, path);
  if (!S_ISREG(status.st_mode)) {
    // A pipe or device: what it sends, read once, judged like a file's
    // bytes; there is no file to write back into.
    std::string bytes = ReadStream(file.Get(), path);
    Take(input, ReadPacket([&] { return qelmedia::ReadXmpPacketFromBytes(bytes, path); }));
    input.format = MediaFormat::kUnknown;
    input.isSidecar = false;
    return input;
  }
  Take(input, ReadPacket([&] { return qelmedia::ReadXmpPacket(path); }));
  return input;
}

tool::XmpInput ReadDocumentBytes(std::string_view bytes) {
  tool::XmpInput input;
  input.displayName = kBytesName;
  Take(input, ReadPacket([&] { return qelmedia::ReadXmpPacketFromBytes(bytes, kBytesName); }));
  input.isSidecar = false;  // nothing to rewrite in place
  // The tool's writer takes a media file read from a stream from these bytes.
  if (input.IsWritableMedia()) input.stdinBytes.assign(bytes.data(), bytes.size());
  return input;
}

std::string SerializeSidecar(const SXMPMeta& meta) {
  std::string text;
  meta.SerializeToBuffer(&text, 0, 0);
  return text;
}

void WriteDocument(const tool::XmpInput& source, const SXMPMeta& meta, const std::string& destination) {
  std::string target = destination;
  if (target.empty()) {
    if (source.path.empty()) throw std::invalid_argument("the document was read from bytes: give a path");
    if (!source.isSidecar && !source.IsWritableMedia())
      throw std::invalid_argument(source.path + ": XMP cannot be written into a file of this kind: give a path "
                                                "(a sidecar)");
    target = source.path;
  }
  // The tool's writer knows a document read from a stream as "-".
  tool::XmpInput writer;
  writer.path = source.path.empty() ? "-" : source.path;
  writer.displayName = source.displayName;
  writer.isSidecar = source.isSidecar;
  writer.format = source.format;
  if (source.path.empty()) writer.stdinBytes = source.stdinBytes;
  try {
    tool::CheckOutputFormat(writer, target);
  } catch (const tool::UsageError& error) {
    throw std::invalid_argument(error.what());
  }
  try {
    tool::WriteEditedXmp(writer, target, meta);
  } catch (const tool::OutputError& error) {
    throw WriteError(error.what());
  }
}

}  // namespace qelchrono::python
