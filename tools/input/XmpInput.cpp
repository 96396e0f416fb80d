#include "input/XmpInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

// The toolkit refuses packets above 1 GiB; a sidecar or standard input
// larger than that is refused before it is read into memory.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

// Files from this size on are mapped rather than read: below it, mapping
// and unmapping (with the other threads' TLBs flushed) costs more than the
// copy it saves.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;

// What the media layer looks at to tell a file's format.
constexpr std::size_t kHeadBytes = 512;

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

void TakeRead(XmpInput& input, qelmedia::XmpPacketRead read) {
  input.format = read.format;
  input.isSidecar = read.format == qelmedia::MediaFormat::kXmpSidecar;
  if (!read.found && read.format == qelmedia::MediaFormat::kUnknown)
    throw InputError(input.displayName + ": no XMP packet found");
  if (read.packet.size() > kMaxPacketBytes) throw InputError(input.displayName + ": XMP packet is larger than 1 GiB");
  input.packet = std::move(read.packet);
}

// Standard input, a pipe or a device: read whole, then judged like a file.
void ReadFromStream(XmpInput& input, int fd) {
  std::string bytes = ReadStream(fd, input.displayName);
  try {
    TakeRead(input, qelmedia::ReadXmpPacketFromBytes(bytes, input.displayName));
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what());
  }
  if (input.IsWritableMedia()) input.stdinBytes = std::move(bytes);
}

// A media file by its container's rules, or any other file by a scan.
void ReadKnownFile(XmpInput& input, const std::string& path) {
  try {
    TakeRead(input, qelmedia::ReadXmpPacket(path));
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what());
  }
}

void Parse(XmpInput& input, std::string_view packet) {
  try {
    input.meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()), 0);
  } catch (const XMP_Error& e) {
    throw InputError(input.displayName + ": malformed XMP: " + e.GetErrMsg() + " (XMP_Error " +
                     std::to_string(e.GetID()) + ")");
  }
}

// A large sidecar is parsed straight from the file's pages: no copy of a
// document of many megabytes into a string first. False when the file is
// no sidecar, or cannot be mapped (it is then read as any other file).
bool ParseMappedSidecar(XmpInput& input, const std::string& path) {
  std::unique_ptr<MappedFile> file;
  try {
    file = std::make_unique<MappedFile>(path);
  } catch (const InputError&) {
    return false;
  }
  const std::string_view bytes = file->Bytes();
  if (bytes.empty() || bytes.size() > kMaxPacketBytes ||
      qelmedia::DetectFormat(bytes.substr(0, kHeadBytes)) != qelmedia::MediaFormat::kXmpSidecar)
    return false;
  input.format = qelmedia::MediaFormat::kXmpSidecar;
  input.isSidecar = true;
  Parse(input, bytes);
  return true;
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
  struct stat st {};
  if (path == "-") {
    ReadFromStream(input, STDIN_FILENO);
  } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    MappedFile file(path);
    ReadFromStream(input, file.Descriptor());
  } else if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= kMapFrom &&
             static_cast<std::size_t>(st.st_size) <= kMaxPacketBytes) {
    if (ParseMappedSidecar(input, path)) return input;
    ReadKnownFile(input, path);
  } else {
    ReadKnownFile(input, path);
  }
  if (input.packet.empty()) return input;  // a media file without XMP: empty metadata
  Parse(input, input.packet);
  return input;
}

}  // namespace qelchrono::tool
