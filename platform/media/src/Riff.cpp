// RIFF files (WAV "WAVE", AVI "AVI "): "RIFF" size form, then chunks
// "id size data [pad byte to an even length]". The XMP is the data of the
// top-level "_PMX" chunk. RF64/BW64 keep the 64-bit sizes of the form and of
// the data chunk in a "ds64" chunk first in the form (the 32-bit fields then
// hold 0xFFFFFFFF): a write updates the form's 64-bit size there.

#include <map>
#include <optional>

#include "ContainerWalk.h"
#include "Formats.h"
#include "IffChunks.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::size_t kMaxChunks = kMaxIffChunks;

using Chunk = IffChunk;

std::string PutLe64(std::uint64_t v) {
  return PutLe32(static_cast<std::uint32_t>(v)) + PutLe32(static_cast<std::uint32_t>(v >> 32));
}

constexpr std::uint64_t kDs64FormSizeAt = 20;  // "RF64" size "WAVE" "ds64" size, then the form's 64-bit size

struct Layout {
  bool wide = false;  // RF64/BW64
  bool wideSizeInHeader = false;  // the 32-bit form size is a real size, not 0xFFFFFFFF
  std::uint64_t formEnd = 0;
  std::vector<Chunk> chunks;
  std::optional<Chunk> xmp;
  std::vector<Chunk> moreXmp;  // further _PMX chunks: blanked by a write
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  std::string header = source.Read(0, 12, "RIFF header");
  layout.wide = header.substr(0, 4) != "RIFF";
  std::uint64_t formSize = Le32(header, 4);
  std::uint64_t dataSize64 = 0;
  bool haveDs64 = false;
  if (layout.wide) {
    std::string ds64 = source.Read(12, 28, "ds64 chunk");
    if (ds64.substr(0, 4) != "ds64") source.Fail("RF64 file without a ds64 chunk");
    if (Le32(ds64, 4) < 24) source.Fail("ds64 chunk too short");
    layout.wideSizeInHeader = formSize != 0xFFFFFFFFu;
    if (formSize == 0xFFFFFFFFu) formSize = Le64(ds64, 8);
    dataSize64 = Le64(ds64, 16);
    haveDs64 = true;
  }
  if (formSize < 4 || formSize > source.Size() - 8)
    source.Fail("truncated: the RIFF form claims " + std::to_string(formSize) + " bytes, the file has " +
                std::to_string(source.Size() - 8));
  layout.formEnd = 8 + formSize;
  std::uint64_t pos = 12;
  while (pos < layout.formEnd) {
    if (layout.formEnd - pos < 8) source.Fail("truncated chunk header at byte " + std::to_string(pos));
    if (layout.chunks.size() >= kMaxChunks) source.Fail("more than a million chunks");
    std::string chunkHeader = source.Read(pos, 8, "chunk header");
    Chunk chunk;
    chunk.offset = pos;
    chunk.id = chunkHeader.substr(0, 4);
    chunk.size = Le32(chunkHeader, 4);
    if (haveDs64 && chunk.id == "data" && chunk.size == 0xFFFFFFFFu) chunk.size = dataSize64;
    if (chunk.size > layout.formEnd - pos - 8)
      source.Fail("chunk '" + chunk.id + "' at byte " + std::to_string(pos) + " runs past the end of the RIFF form");
    chunk.stored = 8 + chunk.size;
    if ((chunk.size & 1) && pos + chunk.stored < layout.formEnd) ++chunk.stored;  // the pad byte
    if (chunk.id == "_PMX") {
      if (layout.xmp)
        layout.moreXmp.push_back(chunk);
      else
        layout.xmp = chunk;
    }
    layout.chunks.push_back(chunk);
    pos += chunk.stored;
  }
  return layout;
}

std::string MakeChunk(std::string_view id, std::string_view data) {
  return MakeIffChunk(id, data, ByteOrder::kLittle);
}

// A chunk of the same stored size that readers skip.
std::string Junk(const Chunk& chunk) {
  std::string junk = MakeChunk("JUNK", std::string(static_cast<std::size_t>(chunk.size), '\0'));
  junk.resize(static_cast<std::size_t>(chunk.stored), '\0');  // no pad byte when the form had none
  return junk;
}

}  // namespace

XmpPacketRead ReadRiff(const ByteSource& source) {
  Layout layout = Survey(source);
  XmpPacketRead result;
  if (layout.xmp) {
    result.packet = source.Read(layout.xmp->DataOffset(), layout.xmp->size, "XMP packet");
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  }
  return result;
}

OutputPlan WriteRiff(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Layout layout = Survey(source);
  OutputPlan plan;
  // Readers differ in which of several _PMX chunks they take: only one is
  // left, the others become JUNK of the same size.
  std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> replaced;
  for (const auto& extra : layout.moreXmp) replaced[extra.offset] = {extra.stored, Junk(extra)};
  if (layout.xmp) {
    if (auto fitted = PacketOfSize(packet, layout.xmp->size)) {
      replaced[layout.xmp->DataOffset()] = {layout.xmp->size, *fitted};
      std::uint64_t pos = 0;
      for (const auto& [offset, edit] : replaced) {
        plan.Copy(pos, offset - pos);
        plan.Insert(edit.second);
        pos = offset + edit.first;
      }
      plan.Copy(pos, source.Size() - pos);
      return plan;
    }
  }
  std::string text = PacketWithPadding(packet, options.padding);
  if (text.size() & 1) text = *PacketOfSize(packet, text.size() + 1);  // even: no pad byte needed
  if (text.size() > 0xFFFFFFF0u) source.Fail("XMP packet too large for a RIFF chunk");
  const std::string chunk = MakeChunk("_PMX", text);

  // The old chunk is replaced where it is when nothing follows it in the
  // form, else blanked as JUNK (same size: nothing moves) and the new one
  // goes to the end of the form.
  std::string appended;
  if (layout.xmp && layout.xmp->offset + layout.xmp->stored == layout.formEnd) {
    replaced[layout.xmp->offset] = {layout.xmp->stored, chunk};
  } else {
    if (layout.xmp) replaced[layout.xmp->offset] = {layout.xmp->stored, Junk(*layout.xmp)};
    appended = chunk;
  }
  // A second RIFF form (AVI over 1 GiB: AVIX) holds absolute offsets into
  // itself; it must not move.
  if (source.Size() - layout.formEnd >= 4 && source.Read(layout.formEnd, 4, "data after the form") == "RIFF")
    source.Fail("multi-part AVI: the XMP does not fit its old room and the first part cannot grow");
  std::uint64_t grown = 0;
  for (const auto& [offset, edit] : replaced) grown += edit.second.size() - edit.first;
  grown += appended.size();
  // An odd-sized last chunk without its pad byte gets it before the append.
  const bool padLast = !appended.empty() && (layout.formEnd & 1);
  if (padLast) ++grown;
  std::uint64_t formSize = layout.formEnd - 8 + grown;
  std::uint64_t pos = 8;
  plan.Copy(0, 4);
  if (!layout.wide) {
    if (formSize > 0xFFFFFFFFu) source.Fail("the RIFF form would outgrow its 32-bit size");
    plan.Insert(PutLe32(static_cast<std::uint32_t>(formSize)));
  } else {
    // The 64-bit size in ds64; a 32-bit one that was a real size stays one
    // while it fits.
    const bool small = layout.wideSizeInHeader && formSize <= 0xFFFFFFFEu;
    plan.Insert(PutLe32(small ? static_cast<std::uint32_t>(formSize) : 0xFFFFFFFFu));
    plan.Copy(8, kDs64FormSizeAt - 8);
    plan.Insert(PutLe64(formSize));
    pos = kDs64FormSizeAt + 8;
  }
  for (const auto& [offset, edit] : replaced) {
    plan.Copy(pos, offset - pos);
    plan.Insert(edit.second);
    pos = offset + edit.first;
  }
  plan.Copy(pos, layout.formEnd - pos);
  if (padLast) plan.Insert(std::string(1, '\0'));
  plan.Insert(appended);
  plan.Copy(layout.formEnd, source.Size() - layout.formEnd);
  return plan;
}

}  // namespace qelmedia::detail

namespace qelmedia::detail {

std::vector<RiffChunkSpan> ListRiffChunks(const ByteSource& source) {
  std::vector<RiffChunkSpan> spans;
  for (const Chunk& chunk : Survey(source).chunks) spans.push_back({chunk.offset, chunk.id, chunk.size});
  return spans;
}

}  // namespace qelmedia::detail
