// AIFF and AIFC files: "FORM" size "AIFF"|"AIFC", then chunks "id size
// data [pad byte to an even length]", sizes big-endian. The XMP is the data
// of an "APPL" chunk whose application signature (its first four bytes) is
// "XMP ". Nothing in AIFF points at byte offsets (markers count sample
// frames), so a write that does not fit the old chunk removes every XMP
// chunk and puts the new one at the end of the form; the sound data is only
// copied.

#include <optional>

#include "Formats.h"
#include "IffChunks.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::string_view kSignature = "XMP ";

struct Layout {
  std::uint64_t formEnd = 0;
  std::vector<IffChunk> xmp;  // APPL "XMP " chunks; the first is read
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  const std::string header = source.Read(0, 12, "FORM header");
  const std::uint64_t formSize = Be32(header, 4);
  if (formSize < 4 || formSize > source.Size() - 8)
    source.Fail("truncated: the FORM claims " + std::to_string(formSize) + " bytes, the file has " +
                std::to_string(source.Size() - 8));
  layout.formEnd = 8 + formSize;
  WalkIffChunks(source, 12, layout.formEnd, ByteOrder::kBig, "FORM", [&](const IffChunk& chunk) {
    if (chunk.id == "APPL" && chunk.size >= 4 && source.Read(chunk.DataOffset(), 4, "APPL signature") == kSignature)
      layout.xmp.push_back(chunk);
  });
  return layout;
}

}  // namespace

XmpPacketRead ReadAiff(const ByteSource& source) {
  const Layout layout = Survey(source);
  XmpPacketRead result;
  if (!layout.xmp.empty()) {
    const IffChunk& chunk = layout.xmp.front();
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
  const std::string chunk = MakeIffChunk("APPL", std::string(kSignature) + text, ByteOrder::kBig);

  // Every old XMP chunk goes; the new one ends the form.
  const IffRemoval removal = RemovalOf(layout.xmp, layout.formEnd);
  const std::uint64_t formSize = layout.formEnd - 8 - removal.bytes + (removal.padLast ? 1 : 0) + chunk.size();
  if (formSize > 0xFFFFFFFFu) source.Fail("the FORM would outgrow its 32-bit size");
  plan.Copy(0, 4);
  plan.Insert(PutBe32(static_cast<std::uint32_t>(formSize)));
  CopyFormWithNewLastChunk(plan, source, 8, layout.formEnd, layout.xmp, removal.padLast, chunk);
  return plan;
}

}  // namespace qelmedia::detail
