// PNG files: signature, then chunks "length type data CRC" up to IEND. The
// XMP is the text of the iTXt chunk with keyword "XML:com.adobe.xmp"
// (read also when zlib-compressed; written uncompressed, with empty language
// and translated keyword); it is written before the first IDAT so that
// readers that stop at the image data find it.

#include <optional>

#include <boost/crc.hpp>
#include <zlib.h>

#include "Formats.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::string_view kKeyword("XML:com.adobe.xmp\0", 18);
constexpr std::uint64_t kMaxChunkLength = 0x7FFFFFFFu;
constexpr std::size_t kMaxChunks = 1'000'000;

struct Chunk {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string type;
  std::uint64_t Stored() const { return 12 + length; }
};

struct Layout {
  std::vector<Chunk> chunks;
  std::optional<Chunk> xmp;     // the first XMP chunk: the one read
  std::vector<Chunk> allXmp;     // every XMP chunk: a write leaves one
  std::uint64_t textOffset = 0;  // of the packet inside the XMP chunk
  bool compressed = false;       // the text is a zlib stream
  std::uint64_t firstIdat = 0;
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  std::uint64_t pos = 8;
  while (true) {
    if (layout.chunks.size() >= kMaxChunks) source.Fail("more than a million PNG chunks");
    std::string header = source.Read(pos, 8, "PNG chunk header");
    Chunk chunk;
    chunk.offset = pos;
    chunk.length = Be32(header);
    chunk.type = header.substr(4, 4);
    if (chunk.length > kMaxChunkLength) source.Fail("PNG chunk at byte " + std::to_string(pos) + " is too long");
    if (!source.Contains(pos, chunk.Stored()))
      source.Fail("truncated: PNG chunk '" + chunk.type + "' at byte " + std::to_string(pos) +
                  " runs past the end of the file");
    if (chunk.type == "IDAT" && !layout.firstIdat) layout.firstIdat = pos;
    if (chunk.type == "iTXt" && layout.xmp && chunk.length >= kKeyword.size() &&
        source.Read(pos + 8, kKeyword.size(), "iTXt keyword") == kKeyword)
      layout.allXmp.push_back(chunk);
    if (chunk.type == "iTXt" && !layout.xmp && chunk.length >= kKeyword.size() + 4 &&
        source.Read(pos + 8, kKeyword.size(), "iTXt keyword") == kKeyword) {
      std::string flags = source.Read(pos + 8 + kKeyword.size(), 2, "iTXt flags");
      if (flags[0] != 0 && flags[1] != 0)
        source.Fail("iTXt chunk at byte " + std::to_string(pos) + " has an unknown compression method");
      layout.compressed = flags[0] != 0;
      // Language tag and translated keyword, each up to a NUL.
      std::uint64_t at = pos + 8 + kKeyword.size() + 2, end = pos + 8 + chunk.length;
      for (int field = 0; field < 2; ++field) {
        std::string rest = source.Read(at, end - at, "iTXt chunk");
        std::size_t nul = rest.find('\0');
        if (nul == std::string::npos) source.Fail("malformed iTXt chunk at byte " + std::to_string(pos));
        at += nul + 1;
      }
      layout.xmp = chunk;
      layout.allXmp.push_back(chunk);
      layout.textOffset = at;
    }
    layout.chunks.push_back(chunk);
    pos += chunk.Stored();
    if (chunk.type == "IEND") break;
  }
  return layout;
}

std::string MakeChunk(std::string_view type, std::string_view data) {
  boost::crc_32_type crc;
  crc.process_bytes(type.data(), type.size());
  crc.process_bytes(data.data(), data.size());
  return PutBe32(static_cast<std::uint32_t>(data.size())) + std::string(type) + std::string(data) +
         PutBe32(crc.checksum());
}

// The text of a compressed chunk, inflated in steps: a stream that would
// inflate past kMaxPacketBytes, is cut short or is damaged is refused.
std::string Inflate(const ByteSource& source, const std::string& compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) source.Fail("cannot inflate the compressed XMP");
  std::string out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() >= kMaxPacketBytes) {
      inflateEnd(&stream);
      source.Fail("compressed XMP inflates to more than 1 GiB");
    }
    const std::size_t used = out.size();
    out.resize(used + 65536);
    stream.next_out = reinterpret_cast<Bytef*>(&out[used]);
    stream.avail_out = 65536;
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(used + 65536 - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) source.Fail("damaged compressed XMP in the iTXt chunk");
  return out;
}

std::string XmpChunkData(std::string_view text) { return std::string(kKeyword) + std::string(4, '\0') + std::string(text); }

}  // namespace

XmpPacketRead ReadPng(const ByteSource& source) {
  Layout layout = Survey(source);
  XmpPacketRead result;
  if (layout.xmp) {
    result.packet = source.Read(layout.textOffset, layout.xmp->offset + 8 + layout.xmp->length - layout.textOffset,
                                "XMP packet");
    if (layout.compressed) result.packet = Inflate(source, result.packet);
    result.found = true;
  }
  return result;
}

OutputPlan WritePng(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Layout layout = Survey(source);
  OutputPlan plan;
  const bool beforeImage = layout.xmp && (!layout.firstIdat || layout.xmp->offset < layout.firstIdat);
  if (beforeImage && layout.allXmp.size() == 1 &&
      layout.textOffset == layout.xmp->offset + 8 + kKeyword.size() + 4) {
    // The same chunk length: header and everything else stay, the text and
    // the CRC change.
    if (auto fitted = PacketOfSize(packet, layout.xmp->length - kKeyword.size() - 4)) {
      std::string chunk = MakeChunk("iTXt", XmpChunkData(*fitted));
      plan.Copy(0, layout.xmp->offset);
      plan.Insert(chunk);
      plan.Copy(layout.xmp->offset + chunk.size(), source.Size() - layout.xmp->offset - chunk.size());
      return plan;
    }
  }
  const std::string text = PacketWithPadding(packet, options.padding);
  if (text.size() + kKeyword.size() + 4 > kMaxChunkLength) source.Fail("XMP packet too large for a PNG chunk");
  if (!layout.firstIdat) source.Fail("PNG without image data");
  // Every old XMP chunk goes (readers differ in which of several they take);
  // the new one goes right before the image data.
  std::uint64_t pos = 0;
  bool inserted = false;
  auto insertBeforeImage = [&] {
    plan.Copy(pos, layout.firstIdat - pos);
    plan.Insert(MakeChunk("iTXt", XmpChunkData(text)));
    pos = layout.firstIdat;
    inserted = true;
  };
  for (const auto& old : layout.allXmp) {
    if (!inserted && old.offset > layout.firstIdat) insertBeforeImage();
    plan.Copy(pos, old.offset - pos);
    pos = old.offset + old.Stored();
  }
  if (!inserted) insertBeforeImage();
  plan.Copy(pos, source.Size() - pos);
  return plan;
}

}  // namespace qelmedia::detail
