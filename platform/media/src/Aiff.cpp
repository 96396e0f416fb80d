// AIFF and AIFC files: "FORM" size "AIFF"|"AIFC", then chunks "id size
// data [pad byte to an even length]", sizes big-endian. The XMP is the data
// of an "APPL" chunk whose application signature (its first four bytes) is
// "XMP ". Nothing in AIFF points at byte offsets (markers count sample
// frames), so a write that does not fit the old chunk removes every XMP
// chunk and puts the new one at the end of the form; the sound data is only
// copied.

#include <optional>

#include "Formats.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::size_t kMaxChunks = 1'000'000;
constexpr std::string_view kSignature = "XMP ";

struct Chunk {
  std::uint64_t offset = 0;
  std::string id;
  std::uint64_t size = 0;    // of the data
  std::uint64_t stored = 0;  // header, data and pad byte as they lie in the file
  std::uint64_t DataOffset() const { return offset + 8; }
};

struct Layout {
  std::uint64_t formEnd = 0;
  std::vector<Chunk> xmp;  // APPL "XMP " chunks; the first is read
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  const std::string header = source.Read(0, 12, "FORM header");
  const std::uint64_t formSize = Be32(header, 4);
  if (formSize < 4 || formSize > source.Size() - 8)
    source.Fail("truncated: the FORM claims " + std::to_string(formSize) + " bytes, the file has " +
                std::to_string(source.Size() - 8));
  layout.formEnd = 8 + formSize;
  std::uint64_t pos = 12;
  std::size_t count = 0;
  while (pos < layout.formEnd) {
    if (layout.formEnd - pos < 8) source.Fail("truncated chunk header at byte " + std::to_string(pos));
    if (++count > kMaxChunks) source.Fail("more than a million chunks");
    const std::string chunkHeader = source.Read(pos, 8, "chunk header");
    Chunk chunk;
    chunk.offset = pos;
    chunk.id = chunkHeader.substr(0, 4);
    chunk.size = Be32(chunkHeader, 4);
    if (chunk.size > layout.formEnd - pos - 8)
      source.Fail("chunk '" + chunk.id + "' at byte " + std::to_string(pos) + " runs past the end of the FORM");
    chunk.stored = 8 + chunk.size;
    if ((chunk.size & 1) && pos + chunk.stored < layout.formEnd) ++chunk.stored;
    if (chunk.id == "APPL" && chunk.size >= 4 && source.Read(chunk.DataOffset(), 4, "APPL signature") == kSignature)
      layout.xmp.push_back(chunk);
    pos += chunk.stored;
  }
  return layout;
}

std::string MakeChunk(std::string_view id, std::string_view data) {
  std::string chunk = std::string(id) + PutBe32(static_cast<std::uint32_t>(data.size())) + std::string(data);
  if (data.size() & 1) chunk += '\0';
  return chunk;
}

}  // namespace

XmpPacketRead ReadAiff(const ByteSource& source) {
  const Layout layout = Survey(source);
  XmpPacketRead result;
  if (!layout.xmp.empty()) {
    const Chunk& chunk = layout.xmp.front();
    result.packet = source.Read(chunk.DataOffset() + 4, chunk.size - 4, "XMP packet");
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  }
  return result;
}

OutputPlan WriteAiff(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  const Layout layout = Survey(source);
  OutputPlan plan;
  if (layout.xmp.size() == 1)
    if (auto fitted = PacketOfSize(packet, layout.xmp.front().size - 4)) {
      const std::uint64_t at = layout.xmp.front().DataOffset() + 4;
      plan.Copy(0, at);
      plan.Insert(*fitted);
      plan.Copy(at + fitted->size(), source.Size() - at - fitted->size());
      return plan;
    }
  std::string text = PacketWithPadding(packet, options.padding);
  if (text.size() & 1) text = *PacketOfSize(packet, text.size() + 1);  // even: no pad byte
  if (text.size() > 0xFFFFFFF0u) source.Fail("XMP packet too large for an AIFF chunk");
  const std::string chunk = MakeChunk("APPL", std::string(kSignature) + text);

  // Every old XMP chunk goes; the new one ends the form.
  std::uint64_t removed = 0;
  for (const auto& old : layout.xmp) removed += old.stored;
  // An odd last chunk without its pad byte gets it (unless it is removed).
  const bool padLast =
      (layout.formEnd & 1) != 0 && !(!layout.xmp.empty() && layout.xmp.back().offset + layout.xmp.back().stored == layout.formEnd);
  const std::uint64_t formSize = layout.formEnd - 8 - removed + (padLast ? 1 : 0) + chunk.size();
  if (formSize > 0xFFFFFFFFu) source.Fail("the FORM would outgrow its 32-bit size");
  plan.Copy(0, 4);
  plan.Insert(PutBe32(static_cast<std::uint32_t>(formSize)));
  std::uint64_t pos = 8;
  for (const auto& old : layout.xmp) {
    plan.Copy(pos, old.offset - pos);
    pos = old.offset + old.stored;
  }
  plan.Copy(pos, layout.formEnd - pos);
  if (padLast) plan.Insert(std::string(1, '\0'));
  plan.Insert(chunk);
  plan.Copy(layout.formEnd, source.Size() - layout.formEnd);
  return plan;
}

}  // namespace qelmedia::detail
