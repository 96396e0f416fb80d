#include "DocumentSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Errors.h"
#include "input/PacketScanner.h"
#include "output/AtomicFile.h"

namespace qelchrono::python {
namespace {

// The toolkit refuses packets above 1 GiB; a larger sidecar is refused
// before it is copied.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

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

// A read-only mapping of a whole regular file, so that large media files
// are scanned for their packet without being copied.
class MappedBytes {
 public:
  MappedBytes(int fd, std::size_t size) : m_size(size) {
    if (size == 0) return;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) m_data = static_cast<const char*>(mapped);
  }
  ~MappedBytes() {
    if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
  }
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  bool Failed() const { return m_size != 0 && !m_data; }
  std::string_view View() const { return m_data ? std::string_view(m_data, m_size) : std::string_view(); }

 private:
  const char* m_data = nullptr;
  std::size_t m_size;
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
    if (data.size() + static_cast<std::size_t>(count) > kMaxPacketBytes) throw FileError(EFBIG, path);
    data.append(buffer, static_cast<std::size_t>(count));
  }
}

// The packet of the bytes: all of them for a sidecar, else the embedded one.
std::string_view PacketOf(std::string_view bytes, const std::string& name, bool& isSidecar) {
  isSidecar = tool::LooksLikeXmpDocument(bytes);
  std::string_view packet = bytes;
  if (!isSidecar) {
    auto embedded = tool::FindEmbeddedPacket(bytes);
    if (!embedded) throw NoPacketError(name + ": no XMP packet found");
    packet = *embedded;
  }
  if (packet.size() > kMaxPacketBytes) throw NoPacketError(name + ": XMP packet is larger than 1 GiB");
  return packet;
}

void Parse(DocumentSource& source, std::string_view bytes, const std::string& name) {
  std::string_view packet = PacketOf(bytes, name, source.isSidecar);
  source.meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()), 0);
}

}  // namespace

DocumentSource ReadDocumentFile(const std::string& path) {
  DocumentSource source;
  source.path = path;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw FileError(errno, path);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) throw FileError(errno, path);
  if (S_ISDIR(status.st_mode)) throw FileError(EISDIR, path);
  if (!S_ISREG(status.st_mode)) {
    Parse(source, ReadStream(file.Get(), path), path);  // a pipe or device
    source.isSidecar = false;                           // nothing to rewrite in place
    return source;
  }
  MappedBytes bytes(file.Get(), static_cast<std::size_t>(status.st_size));
  if (bytes.Failed()) throw FileError(errno, path);
  Parse(source, bytes.View(), path);
  return source;
}

DocumentSource ReadDocumentBytes(std::string_view bytes) {
  DocumentSource source;
  Parse(source, bytes, "<bytes>");
  source.isSidecar = false;
  return source;
}

std::string SerializeSidecar(const SXMPMeta& meta) {
  std::string text;
  meta.SerializeToBuffer(&text, 0, 0);
  return text;
}

void WriteSidecar(const std::string& path, const SXMPMeta& meta) {
  tool::WriteFileAtomically(path, SerializeSidecar(meta));
}

}  // namespace qelchrono::python
