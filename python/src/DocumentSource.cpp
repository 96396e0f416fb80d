#include "DocumentSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <qelmedia/AtomicFile.h>

#include "Errors.h"

namespace qelchrono::python {
namespace {

using qelmedia::MediaFormat;

// The toolkit refuses packets above 1 GiB; a pipe sending more is refused
// before it is all in memory.
constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;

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

void Parse(DocumentSource& source, const qelmedia::XmpPacketRead& read, const std::string& name) {
  if (!read.found) throw NoPacketError(name + ": no XMP packet found");
  source.format = read.format;
  source.meta.ParseFromBuffer(read.packet.data(), static_cast<XMP_StringLen>(read.packet.size()), 0);
}

template <class F>
qelmedia::XmpPacketRead ReadPacket(F&& read) {
  try {
    return std::forward<F>(read)();
  } catch (const qelmedia::MediaError& error) {
    throw NoPacketError(error.what());  // a damaged or hostile container
  }
}

bool IsMediaName(const std::string& path) {
  MediaFormat format = qelmedia::FormatForExtension(path);
  return format != MediaFormat::kUnknown && format != MediaFormat::kXmpSidecar;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

DocumentSource ReadDocumentFile(const std::string& path) {
  DocumentSource source;
  source.path = path;
  // Opened here first so that a missing or unreadable file is reported with
  // its errno (FileNotFoundError, PermissionError ...).
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw FileError(errno, path);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) throw FileError(errno, path);
  if (S_ISDIR(status.st_mode)) throw FileError(EISDIR, path);
  if (!S_ISREG(status.st_mode)) {
    // A pipe or device: what it sends, read once; never written back.
    std::string bytes = ReadStream(file.Get(), path);
    Parse(source, ReadPacket([&] { return qelmedia::ReadXmpPacketFromBytes(bytes, path); }), path);
    source.format = MediaFormat::kUnknown;
    return source;
  }
  Parse(source, ReadPacket([&] { return qelmedia::ReadXmpPacket(path); }), path);
  return source;
}

DocumentSource ReadDocumentBytes(std::string_view bytes) {
  DocumentSource source;
  Parse(source, ReadPacket([&] { return qelmedia::ReadXmpPacketFromBytes(bytes, "<bytes>"); }), "<bytes>");
  return source;
}

std::string SerializeSidecar(const SXMPMeta& meta) {
  std::string text;
  meta.SerializeToBuffer(&text, 0, 0);
  return text;
}

void WriteDocument(const DocumentSource& source, const SXMPMeta& meta, const std::string& destination) {
  const bool sourceIsMedia = !source.path.empty() && qelmedia::CanWrite(source.format);
  std::string target = destination;
  if (target.empty()) {
    if (source.path.empty()) throw std::invalid_argument("the document was read from bytes: give a path");
    if (source.format != MediaFormat::kXmpSidecar && !sourceIsMedia)
      throw std::invalid_argument(source.path + ": cannot write XMP into a file of this format: give a path");
    target = source.path;
  }
  const std::string packet = SerializeSidecar(meta);
  try {
    if (target == source.path && sourceIsMedia) {
      qelmedia::WriteXmpPacket(source.path, packet, target);
    } else if (IsMediaName(target)) {
      if (sourceIsMedia &&
          qelmedia::SameFormatFamily(source.format, qelmedia::FormatForExtension(target))) {
        qelmedia::WriteXmpPacket(source.path, packet, target);  // the source's media with the new XMP
      } else if (Exists(target)) {
        qelmedia::WriteXmpPacket(target, packet, target);  // embedded into the media file there
      } else {
        throw std::invalid_argument(target + ": names a media file that does not exist; XMP is embedded only "
                                             "into existing media (or written as a .xmp sidecar)");
      }
    } else {
      qelmedia::WriteFileAtomically(target, packet);
    }
  } catch (const qelmedia::MediaError& error) {
    throw WriteError(error.what());
  }
}

}  // namespace qelchrono::python
