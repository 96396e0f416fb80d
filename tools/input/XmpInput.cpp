#include "input/XmpInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

// The toolkit refuses packets above 1 GiB; a sidecar or standard input
// larger than that is refused before it is read into memory.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

std::string SystemReason() { return std::strerror(errno); }

// An open descriptor, closed when it goes.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (m_fd < 0) throw InputError(path + ": cannot open: " + SystemReason());
  }
  ~OpenFile() { ::close(m_fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Descriptor() const { return m_fd; }

 private:
  int m_fd;
};

// Everything a descriptor yields until its end. sizeHint is what fstat
// said of a regular file: the bytes are read straight into a string of that
// size, and a file that has grown or shrunk since is still read whole, to
// its end. Read, not mapped: a file cut short by another process while it
// is mapped would kill the tool with SIGBUS.
std::string ReadStream(int fd, const std::string& name, std::size_t sizeHint = 0) {
  std::string data;
  if (sizeHint > kMaxPacketBytes) throw InputError(name + ": input is larger than 1 GiB");
  std::size_t used = 0;
  data.resize(sizeHint != 0 ? sizeHint + 1 : 65536);  // + 1: the end shows as a short read
  while (true) {
    if (used == data.size()) {
      if (data.size() > kMaxPacketBytes) throw InputError(name + ": input is larger than 1 GiB");
      data.resize(std::min(data.size() * 2, kMaxPacketBytes + 1));
    }
    ssize_t n = ::read(fd, &data[used], data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InputError(name + ": cannot read: " + SystemReason());
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > kMaxPacketBytes) throw InputError(name + ": input is larger than 1 GiB");
  }
  data.resize(used);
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

}  // namespace

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

std::string ReadWholeFile(const std::string& path) {
  if (path == "-") return ReadStream(STDIN_FILENO, DisplayName(path));
  OpenFile file(path);
  struct stat st {};
  if (::fstat(file.Descriptor(), &st) != 0) throw InputError(path + ": cannot read: " + SystemReason());
  if (S_ISDIR(st.st_mode)) throw InputError(path + ": is a directory");
  if (!S_ISREG(st.st_mode)) return ReadStream(file.Descriptor(), path);  // a pipe or device
  if (static_cast<std::size_t>(st.st_size) > kMaxPacketBytes) throw InputError(path + ": file is larger than 1 GiB");
  return ReadStream(file.Descriptor(), path, static_cast<std::size_t>(st.st_size));
}

XmpInput ReadXmpInput(const std::string& path) {
  XmpInput input;
  input.path = path;
  input.displayName = DisplayName(path);
  struct stat st {};
  if (path == "-") {
    ReadFromStream(input, STDIN_FILENO);
  } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    OpenFile file(path);
    ReadFromStream(input, file.Descriptor());
  } else {
    ReadKnownFile(input, path);
  }
  if (input.packet.empty()) return input;  // a media file without XMP: empty metadata
  Parse(input, input.packet);
  return input;
}

}  // namespace qelchrono::tool
