// MP3 files: the XMP is a PRIV frame with owner "XMP" in the ID3v2 tag at
// the start of the file (ID3v2.3 and 2.4; an ID3v2.2 tag has none).
// A write rebuilds the tag: the other frames are kept as they are, the PRIV
// frame replaced. When the new tag fits the old one's size (its padding
// included) the audio does not move.

#include <optional>

#include "ChapterFormats.h"
#include "ContainerWalk.h"
#include "Formats.h"
#include "Id3Tag.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint8_t kFlagUnsync = 0x80, kFlagExtended = 0x40, kFlagFooter = 0x10;
constexpr std::uint32_t kMaxSyncsafe = (1u << 28) - 1;
// Zero bytes a grown tag keeps after its last frame: readers check a last
// frame that ends exactly at the tag's end against the non-syncsafe size
// bug, and later writers (ours too) can grow frames into it.
constexpr std::uint64_t kTagPadding = 1024;
// ExifTool takes a 2.4 frame that leaves fewer than 10 bytes after it in the
// tag for one with the non-syncsafe size bug ("Invalid ID3 frame size").
constexpr std::uint64_t kMinPadding = 10;

std::uint32_t Syncsafe(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at]) & 0x7F) << 21) | (std::uint32_t(std::uint8_t(b[at + 1]) & 0x7F) << 14) |
         (std::uint32_t(std::uint8_t(b[at + 2]) & 0x7F) << 7) | (std::uint32_t(std::uint8_t(b[at + 3]) & 0x7F));
}
std::string PutSyncsafe(std::uint32_t v) {
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string Resync(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (std::uint8_t(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
  }
  return out;
}

bool IsFrameIdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether a frame of `size` at `pos` ends where something plausible starts:
// the end of the tag, padding, or another frame's identifier.
bool EndsWell(std::string_view body, std::size_t pos, std::uint64_t size) {
  if (size > body.size() - pos - 10) return false;
  const std::size_t next = pos + 10 + static_cast<std::size_t>(size);
  if (next == body.size() || body[next] == '\0') return true;
  if (body.size() - next < 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (!IsFrameIdChar(body[next + i])) return false;
  return true;
}

// An ID3v2.4 frame's size. It should be syncsafe, but some writers store
// it as a plain 32-bit number (as in 2.3): when the syncsafe reading is
// impossible (a byte with its top bit set) or leads nowhere while the plain
// one ends well, the plain one is taken, as other readers do.
std::uint64_t FrameSize24(std::string_view body, std::size_t pos) {
  const std::uint64_t plain = Be32(body, pos + 4);
  const bool syncsafe = ((plain & 0x80808080u) == 0);
  const std::uint64_t safe = Syncsafe(body, pos + 4);
  if (!syncsafe) return plain;
  if (safe != plain && !EndsWell(body, pos, safe) && EndsWell(body, pos, plain)) return plain;
  return safe;
}

using Frame = Id3Frame;
using Tag = Id3Tag;

Tag ParseTag(const ByteSource& source) {
  Tag tag;
  std::string header = source.ReadUpTo(0, 10);
  if (header.size() < 10 || header.substr(0, 3) != "ID3") return tag;
  tag.present = true;
  tag.major = std::uint8_t(header[3]);
  const std::uint8_t flags = std::uint8_t(header[5]);
  for (int i = 6; i < 10; ++i)
    if (std::uint8_t(header[i]) & 0x80) source.Fail("ID3v2 tag size is not syncsafe");
  const std::uint32_t size = Syncsafe(header, 6);
  tag.storedSize = 10 + std::uint64_t(size) + ((tag.major == 4 && (flags & kFlagFooter)) ? 10 : 0);
  if (!source.Contains(0, tag.storedSize)) source.Fail("truncated: the ID3v2 tag runs past the end of the file");
  if (tag.major < 3 || tag.major > 4) return tag;  // ID3v2.2: no PRIV frames; later versions unknown

  std::string body = source.Read(10, size, "ID3v2 tag");
  if (tag.major == 3 && (flags & kFlagUnsync)) body = Resync(body);
  std::size_t pos = 0;
  if (flags & kFlagExtended) {
    if (body.size() < 4) source.Fail("truncated ID3v2 extended header");
    std::uint64_t extended = tag.major == 3 ? std::uint64_t(Be32(body)) + 4 : Syncsafe(body, 0);
    if (extended > body.size()) source.Fail("ID3v2 extended header runs past the tag");
    pos = static_cast<std::size_t>(extended);
  }
  while (body.size() - pos >= 10 && IsFrameIdChar(body[pos])) {
    std::string_view id(body.data() + pos, 4);
    for (char c : id)
      if (!IsFrameIdChar(c)) source.Fail("bad ID3v2 frame identifier at tag byte " + std::to_string(pos));
    std::uint64_t frameSize = tag.major == 4 ? FrameSize24(body, pos) : Be32(body, pos + 4);
    if (frameSize > body.size() - pos - 10)
      source.Fail("ID3v2 frame '" + std::string(id) + "' runs past the end of the tag");
    Frame frame;
    frame.raw = body.substr(pos, static_cast<std::size_t>(10 + frameSize));
    if (id == "PRIV") {
      std::optional<std::string> data = Id3FrameData(frame.raw, tag.major, source);
      if (data && data->compare(0, 4, std::string("XMP\0", 4)) == 0) {
        frame.xmp = true;
        frame.packet = data->substr(4);
      }
    }
    tag.frames.push_back(std::move(frame));
    pos += static_cast<std::size_t>(10 + frameSize);
  }
  return tag;
}

std::string PrivFrame(int major, std::string_view packet, const ByteSource& source) {
  std::string data = std::string("XMP\0", 4) + std::string(packet);
  if (data.size() > kMaxSyncsafe) source.Fail("XMP packet too large for an ID3v2 tag");
  return Id3FrameBytes(major, "PRIV", data, source);
}

// The tag holding `frames`, exactly `total` bytes long (zero padding).
std::string BuildTag(int major, const std::string& frames, std::uint64_t total) {
  std::string tag = "ID3" + std::string(1, char(major)) + std::string(2, '\0') +
                    PutSyncsafe(static_cast<std::uint32_t>(total - 10));
  tag += frames;
  tag.append(static_cast<std::size_t>(total - tag.size()), '\0');
  return tag;
}

}  // namespace

Id3Tag ParseId3Tag(const ByteSource& source) { return ParseTag(source); }

std::optional<std::string> Id3FrameData(std::string_view raw, int major, const ByteSource& source) {
  std::string data(raw.substr(10));
  const std::uint8_t format = std::uint8_t(raw[9]);
  if (major == 4) {
    if (format & 0x0C) return std::nullopt;  // compressed or encrypted
    if (format & 0x02) data = Resync(data);
    if (format & 0x01) {
      if (data.size() < 4) source.Fail("truncated ID3v2 frame");
      data.erase(0, 4);
    }
  } else {
    if (format & 0xC0) return std::nullopt;
    if (format & 0x20) {
      if (data.empty()) source.Fail("truncated ID3v2 frame");
      data.erase(0, 1);
    }
  }
  return data;
}

std::string Id3FrameBytes(int major, std::string_view id, std::string_view data, const ByteSource& source) {
  if (data.size() > kMaxSyncsafe) source.Fail("ID3v2 frame '" + std::string(id) + "' too large for an ID3v2 tag");
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  return std::string(id) + (major == 4 ? PutSyncsafe(size) : PutBe32(size)) + std::string(2, '\0') + std::string(data);
}

XmpPacketRead ReadMp3(const ByteSource& source) {
  Tag tag = ParseTag(source);
  XmpPacketRead result;
  for (const auto& frame : tag.frames)
    if (frame.xmp) {
      result.packet = frame.packet;
      while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
      result.found = true;
      break;
    }
  return result;
}

OutputPlan WriteMp3(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Tag tag = ParseTag(source);
  if (tag.present && (tag.major < 3 || tag.major > 4))
    source.Fail("ID3v2." + std::to_string(tag.major) + " tag: only ID3v2.3 and 2.4 tags can hold XMP");
  const int major = tag.present ? tag.major : 3;
  std::string others;
  for (const auto& frame : tag.frames)
    if (!frame.xmp && !(options.chapters && IsId3ChapterFrame(frame.raw))) others += frame.raw;
  // New chapters replace the tag's CHAP and CTOC frames (Id3Chapters.cpp).
  if (options.chapters) others += Id3ChapterFrames(major, *options.chapters, source);

  // The padded packet when the new tag still fits the old one (with at
  // least kMinPadding zero bytes after the last frame); else a packet padded
  // to the room there is; else a larger tag with a padded packet and
  // kTagPadding zero bytes.
  const std::string padded = PacketWithPadding(packet, options.padding);
  const std::uint64_t fixed = 10 + others.size() + 10 + 4 + kMinPadding;  // header, frames, PRIV header and owner
  std::string frames;
  std::uint64_t total = 0;
  if (tag.present && tag.storedSize >= fixed && tag.storedSize - fixed >= MinimalPacketSize(packet)) {
    const std::uint64_t room = tag.storedSize - fixed;
    frames = others + PrivFrame(major, room >= padded.size() ? padded : *PacketOfSize(packet, room), source);
    total = tag.storedSize;
  } else {
    frames = others + PrivFrame(major, padded, source);
    total = 10 + frames.size() + kTagPadding;
  }
  if (total - 10 > kMaxSyncsafe) source.Fail("XMP packet too large for an ID3v2 tag");

  OutputPlan plan;
  plan.Insert(BuildTag(major, frames, total));
  plan.Copy(tag.storedSize, source.Size() - tag.storedSize);
  return plan;
}

}  // namespace qelmedia::detail

namespace qelmedia::detail {

std::uint64_t Id3v2TagSize(const ByteSource& source) {
  Tag tag = ParseTag(source);
  return tag.present ? tag.storedSize : 0;
}

}  // namespace qelmedia::detail
