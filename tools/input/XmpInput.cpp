#include "input/XmpInput.h"

#include <unistd.h>

#include <string_view>

#include <qelmedia/InputFile.h>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

// The toolkit refuses packets above 1 GiB; a sidecar or standard input
// larger than that is refused before it is read into memory.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

// Files are read by the media layer's bounded reader (qelmedia/InputFile.h):
// regular files only (FIFOs and devices refused without blocking), read, not
// mapped, at most the limit; standard input is read with the limit.
std::string ReadBounded(const std::string& path, std::uint64_t limit) {
  try {
    if (path == "-") return qelmedia::ReadWholeStream(STDIN_FILENO, limit, DisplayName(path));
    return qelmedia::ReadWholeFile(path, limit);
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what());
  }
}

void TakeRead(XmpInput& input, qelmedia::XmpPacketRead read) {
  input.format = read.format;
  input.isSidecar = read.format == qelmedia::MediaFormat::kXmpSidecar;
  if (!read.found && read.format == qelmedia::MediaFormat::kUnknown)
    throw InputError(input.displayName + ": no XMP packet found");
  if (read.packet.size() > kMaxPacketBytes) throw InputError(input.displayName + ": XMP packet is larger than 1 GiB");
  input.packet = std::move(read.packet);
}

// Standard input: read whole (within the limit), then judged like a file.
void ReadFromStandardInput(XmpInput& input) {
  std::string bytes = ReadBounded(input.path, kMaxPacketBytes);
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

std::string ReadWholeFile(const std::string& path, std::uint64_t limit) { return ReadBounded(path, limit); }

XmpInput ReadXmpInput(const std::string& path) {
  XmpInput input;
  input.path = path;
  input.displayName = DisplayName(path);
  if (path == "-")
    ReadFromStandardInput(input);
  else
    ReadKnownFile(input, path);
  if (input.packet.empty()) return input;  // a media file without XMP: empty metadata
  Parse(input, input.packet);
  return input;
}

}  // namespace qelchrono::tool
