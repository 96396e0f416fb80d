// WebP files: "RIFF" size "WEBP", then chunks "id size data [pad byte]",
// sizes little-endian. The XMP is the data of the "XMP " chunk, which only
// the extended format (a "VP8X" chunk first, its XMP flag set) may hold. A
// write that does not fit the old chunk removes every XMP chunk and puts the
// new one last, as the format orders them; a simple file ("VP8 " or "VP8L"
// alone) gets a VP8X chunk with the canvas size of its bitstream first.
// Nothing in WebP points at byte offsets, so image data may move; it is
// only copied.

#include <optional>

#include "Formats.h"
#include "IffChunks.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint8_t kXmpFlag = 0x04, kAlphaFlag = 0x10;

struct Layout {
  std::uint64_t formEnd = 0;
  std::vector<IffChunk> chunks;
  std::vector<IffChunk> xmp;
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  const std::string header = source.Read(0, 12, "RIFF header");
  const std::uint64_t formSize = Le32(header, 4);
  if (formSize < 4 || formSize > source.Size() - 8)
    source.Fail("truncated: the RIFF form claims " + std::to_string(formSize) + " bytes, the file has " +
                std::to_string(source.Size() - 8));
  layout.formEnd = 8 + formSize;
  WalkIffChunks(source, 12, layout.formEnd, ByteOrder::kLittle, "RIFF form", [&](const IffChunk& chunk) {
    if (chunk.id == "XMP ") layout.xmp.push_back(chunk);
    layout.chunks.push_back(chunk);
  });
  if (layout.chunks.empty()) source.Fail("WebP file without chunks");
  return layout;
}

std::string Put24(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16)}; }

// The VP8X chunk a simple file gets: canvas size and alpha from its bitstream.
std::string MakeVp8x(const ByteSource& source, const IffChunk& image) {
  std::uint32_t width = 0, height = 0;
  std::uint8_t flags = kXmpFlag;
  if (image.id == "VP8 ") {
    const std::string head = source.Read(image.DataOffset(), std::min<std::uint64_t>(image.size, 10), "VP8 header");
    if (head.size() < 10 || head.substr(3, 3) != "\x9D\x01\x2A") source.Fail("VP8 bitstream without a key frame header");
    width = (std::uint32_t(std::uint8_t(head[6])) | (std::uint32_t(std::uint8_t(head[7])) << 8)) & 0x3FFF;
    height = (std::uint32_t(std::uint8_t(head[8])) | (std::uint32_t(std::uint8_t(head[9])) << 8)) & 0x3FFF;
  } else if (image.id == "VP8L") {
    const std::string head = source.Read(image.DataOffset(), std::min<std::uint64_t>(image.size, 5), "VP8L header");
    if (head.size() < 5 || std::uint8_t(head[0]) != 0x2F) source.Fail("VP8L bitstream without its signature");
    const std::uint32_t bits = Le32(head, 1);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
    if (bits & (1u << 28)) flags |= kAlphaFlag;
  } else {
    source.Fail("WebP file that starts with chunk '" + image.id + "'");
  }
  if (width == 0 || height == 0) source.Fail("WebP image of no size");
  return MakeIffChunk("VP8X", std::string(1, char(flags)) + std::string(3, '\0') + Put24(width - 1) + Put24(height - 1),
                      ByteOrder::kLittle);
}

}  // namespace

XmpPacketRead ReadWebP(const ByteSource& source) {
  const Layout layout = Survey(source);
  XmpPacketRead result;
  if (!layout.xmp.empty()) {
    result.packet = source.Read(layout.xmp.front().DataOffset(), layout.xmp.front().size, "XMP packet");
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  }
  return result;
}

OutputPlan WriteWebP(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  const Layout layout = Survey(source);
  const IffChunk& first = layout.chunks.front();
  const bool extended = first.id == "VP8X";
  if (extended && first.size < 10) source.Fail("VP8X chunk too short");
  OutputPlan plan;
  if (layout.xmp.size() == 1 && extended)
    if (auto fitted = PacketOfSize(packet, layout.xmp.front().size)) {
      const std::uint64_t at = layout.xmp.front().DataOffset();
      const std::uint8_t flags = std::uint8_t(source.Read(first.DataOffset(), 1, "VP8X flags")[0]);
      plan.Copy(0, first.DataOffset());
      plan.Insert(std::string(1, char(flags | kXmpFlag)));
      plan.Copy(first.DataOffset() + 1, at - first.DataOffset() - 1);
      plan.Insert(*fitted);
      plan.Copy(at + fitted->size(), source.Size() - at - fitted->size());
      return plan;
    }
  std::string text = PacketWithPadding(packet, options.padding);
  if (text.size() & 1) text = *PacketOfSize(packet, text.size() + 1);
  if (text.size() > 0xFFFFFFF0u) source.Fail("XMP packet too large for a WebP chunk");
  const std::string chunk = MakeIffChunk("XMP ", text, ByteOrder::kLittle);
  const std::string vp8x = extended ? std::string() : MakeVp8x(source, first);

  const IffRemoval removal = RemovalOf(layout.xmp, layout.formEnd);
  const std::uint64_t formSize =
      layout.formEnd - 8 - removal.bytes + vp8x.size() + (removal.padLast ? 1 : 0) + chunk.size();
  if (formSize > 0xFFFFFFFEu) source.Fail("the RIFF form would outgrow its 32-bit size");
  plan.Copy(0, 4);
  plan.Insert(PutLe32(static_cast<std::uint32_t>(formSize)));
  plan.Copy(8, 4);
  std::uint64_t pos = 12;
  if (extended) {
    const std::uint8_t flags = std::uint8_t(source.Read(first.DataOffset(), 1, "VP8X flags")[0]);
    plan.Copy(12, 8);
    plan.Insert(std::string(1, char(flags | kXmpFlag)));
    pos = first.DataOffset() + 1;
  } else {
    plan.Insert(vp8x);
  }
  CopyFormWithNewLastChunk(plan, source, pos, layout.formEnd, layout.xmp, removal.padLast, chunk);
  return plan;
}

}  // namespace qelmedia::detail
