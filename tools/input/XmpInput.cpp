#include "input/XmpInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/ToolError.h"
#include "input/PacketScanner.h"

namespace qelchrono::tool {
namespace {

// The toolkit refuses packets above 1 GiB; a sidecar or standard input
// larger than that is refused before it is read into memory.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

std::string SystemReason() { return std::strerror(errno); }

// A read-only view of a whole file, mapped so that large media files are
// scanned without being copied.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw InputError(path + ": cannot open: " + SystemReason());
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) throw InputError(path + ": cannot read: " + SystemReason());
    if (S_ISDIR(st.st_mode)) throw InputError(path + ": is a directory");
    if (!S_ISREG(st.st_mode)) {
      m_regular = false;  // a pipe or device: read it like standard input
      return;
    }
    m_size = static_cast<std::size_t>(st.st_size);
    if (m_size == 0) return;
    void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (p == MAP_FAILED) throw InputError(path + ": cannot read: " + SystemReason());
    m_data = static_cast<const char*>(p);
  }
  ~MappedFile() {
    if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
    if (m_fd >= 0) ::close(m_fd);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool IsRegular() const { return m_regular; }
  int Descriptor() const { return m_fd; }
  std::string_view Bytes() const { return m_data ? std::string_view(m_data, m_size) : std::string_view(); }

 private:
  int m_fd = -1;
  bool m_regular = true;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
};

std::string ReadStream(int fd, const std::string& name) {
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InputError(name + ": cannot read: " + SystemReason());
    }
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > kMaxPacketBytes)
      throw InputError(name + ": input is larger than 1 GiB");
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

void ExtractPacket(XmpInput& input, std::string_view bytes) {
  if (LooksLikeXmpDocument(bytes)) {
    if (bytes.size() > kMaxPacketBytes) throw InputError(input.displayName + ": XMP document is larger than 1 GiB");
    input.isSidecar = true;
    input.packet.assign(bytes.data(), bytes.size());
    return;
  }
  auto packet = FindEmbeddedPacket(bytes);
  if (!packet) throw InputError(input.displayName + ": no XMP packet found");
  if (packet->size() > kMaxPacketBytes) throw InputError(input.displayName + ": XMP packet is larger than 1 GiB");
  input.packet.assign(packet->data(), packet->size());
}

}  // namespace

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

std::string ReadWholeFile(const std::string& path) {
  if (path == "-") return ReadStream(STDIN_FILENO, DisplayName(path));
  MappedFile file(path);
  if (!file.IsRegular()) return ReadStream(file.Descriptor(), path);
  if (file.Bytes().size() > kMaxPacketBytes) throw InputError(path + ": file is larger than 1 GiB");
  return std::string(file.Bytes());
}

XmpInput ReadXmpInput(const std::string& path) {
  XmpInput input;
  input.path = path;
  input.displayName = DisplayName(path);
  if (path == "-") {
    ExtractPacket(input, ReadStream(STDIN_FILENO, input.displayName));
  } else {
    MappedFile file(path);
    if (file.IsRegular())
      ExtractPacket(input, file.Bytes());
    else
      ExtractPacket(input, ReadStream(file.Descriptor(), path));
  }
  try {
    input.meta.ParseFromBuffer(input.packet.data(), static_cast<XMP_StringLen>(input.packet.size()), 0);
  } catch (const XMP_Error& e) {
    throw InputError(input.displayName + ": malformed XMP: " + e.GetErrMsg() + " (XMP_Error " +
                     std::to_string(e.GetID()) + ")");
  }
  return input;
}

}  // namespace qelchrono::tool
