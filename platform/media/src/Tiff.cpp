// TIFF and DNG files: a header (byte order "II" or "MM", 42, offset of the
// first IFD), then image file directories of 12-byte entries "tag type
// count value-or-offset" that point at the image strips and tiles by
// absolute offset. The XMP is the value of tag 700 (XMLPacket, bytes) in
// the first IFD. A write never moves a byte that is there: a packet that
// fits the old value is written over it; else the packet goes to the end of
// the file and the tag's entry is changed where it is, or, without a tag
// 700, a copy of the first IFD with the new entry goes to the end too and
// the header points at it (the old IFD stays, unused). BigTIFF (43, 64-bit
// offsets) is read only.

#include <algorithm>
#include <map>
#include <optional>

#include "Formats.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint16_t kXmpTag = 700;
constexpr std::uint16_t kTypeByte = 1;  // as XMP writers store tag 700

struct Order {
  bool little = true;
  std::uint64_t Uint(std::string_view b, std::size_t at, unsigned width) const {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
      const std::uint64_t byte = std::uint8_t(b[at + i]);
      v |= little ? byte << (8 * i) : byte << (8 * (width - 1 - i));
    }
    return v;
  }
  std::string Put(std::uint64_t v, unsigned width) const {
    std::string out(width, '\0');
    for (unsigned i = 0; i < width; ++i) out[little ? i : width - 1 - i] = char(v >> (8 * i));
    return out;
  }
};

struct Layout {
  Order order;
  bool big = false;             // BigTIFF
  std::uint64_t ifd = 0;        // offset of the first IFD
  std::string ifdBytes;         // count, entries, next offset
  std::uint64_t entries = 0;
  std::optional<std::size_t> xmpEntry;  // its index
  std::uint64_t xmpOffset = 0, xmpLength = 0;  // where the value lies
  bool xmpInline = false;
};

unsigned EntrySize(const Layout& l) { return l.big ? 20 : 12; }
unsigned CountSize(const Layout& l) { return l.big ? 8 : 2; }
unsigned OffsetSize(const Layout& l) { return l.big ? 8 : 4; }

Layout Survey(const ByteSource& source) {
  Layout layout;
  const std::string header = source.Read(0, 8, "TIFF header");
  layout.order.little = header[0] == 'I';
  const std::uint64_t magic = layout.order.Uint(header, 2, 2);
  layout.big = magic == 43;
  if (layout.big) {
    const std::string big = source.Read(0, 16, "BigTIFF header");
    if (layout.order.Uint(big, 4, 2) != 8) source.Fail("BigTIFF with an offset size other than 8");
    layout.ifd = layout.order.Uint(big, 8, 8);
  } else {
    layout.ifd = layout.order.Uint(header, 4, 4);
  }
  if (layout.ifd < 8 || !source.Contains(layout.ifd, CountSize(layout)))
    source.Fail("the first IFD lies outside the file");
  layout.entries = layout.order.Uint(source.Read(layout.ifd, CountSize(layout), "IFD"), 0, CountSize(layout));
  if (layout.entries > 65535) source.Fail("IFD with more than 65,535 entries");
  const std::uint64_t ifdSize = CountSize(layout) + layout.entries * EntrySize(layout) + OffsetSize(layout);
  layout.ifdBytes = source.Read(layout.ifd, ifdSize, "IFD");
  for (std::uint64_t i = 0; i < layout.entries; ++i) {
    const std::size_t at = CountSize(layout) + static_cast<std::size_t>(i) * EntrySize(layout);
    if (layout.order.Uint(layout.ifdBytes, at, 2) != kXmpTag) continue;
    const std::uint64_t type = layout.order.Uint(layout.ifdBytes, at + 2, 2);
    if (type != 1 && type != 2 && type != 6 && type != 7) source.Fail("tag 700 (XMP) is not a byte string");
    layout.xmpEntry = static_cast<std::size_t>(i);
    layout.xmpLength = layout.order.Uint(layout.ifdBytes, at + 4, OffsetSize(layout));
    const std::size_t value = at + 4 + OffsetSize(layout);
    layout.xmpInline = layout.xmpLength <= OffsetSize(layout);
    layout.xmpOffset = layout.xmpInline ? layout.ifd + value : layout.order.Uint(layout.ifdBytes, value, OffsetSize(layout));
    if (!source.Contains(layout.xmpOffset, layout.xmpLength)) source.Fail("the XMP of tag 700 lies outside the file");
    break;
  }
  return layout;
}

std::uint64_t TypeSize(std::uint64_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

bool Overlaps(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
  return a < b + bLength && b < a + aLength;
}

// Whether [offset, offset + length) shares a byte with what another entry of
// the first IFD points at: its out-of-line value, or the image strips and
// tiles its offsets and byte counts name. A file that says so is damaged;
// its XMP is then never written over (unknown types and arrays too long to
// check count as overlapping).
bool SharesBytes(const ByteSource& source, const Layout& layout, std::uint64_t offset, std::uint64_t length) {
  constexpr std::uint64_t kMaxArray = 1'000'000;
  const Order& order = layout.order;
  struct Array {
    std::uint64_t type = 0, count = 0, at = 0;
  };
  std::map<std::uint64_t, Array> arrays;  // by tag: 273/279 strips, 324/325 tiles
  for (std::uint64_t i = 0; i < layout.entries; ++i) {
    const std::size_t at = 2 + static_cast<std::size_t>(i) * 12;
    const std::uint64_t tag = order.Uint(layout.ifdBytes, at, 2);
    if (tag == kXmpTag) continue;
    const std::uint64_t type = order.Uint(layout.ifdBytes, at + 2, 2), count = order.Uint(layout.ifdBytes, at + 4, 4);
    const std::uint64_t size = TypeSize(type);
    if (size == 0 || count > kMaxArray) return true;
    const std::uint64_t bytes = size * count;
    const std::uint64_t valueAt = bytes <= 4 ? layout.ifd + at + 8 : order.Uint(layout.ifdBytes, at + 8, 4);
    if (bytes > 4 && Overlaps(valueAt, bytes, offset, length)) return true;
    if (tag == 273 || tag == 279 || tag == 324 || tag == 325) arrays[tag] = {type, count, valueAt};
  }
  for (auto [offsetsTag, countsTag] : {std::pair<std::uint64_t, std::uint64_t>{273, 279}, {324, 325}}) {
    if (!arrays.count(offsetsTag)) continue;
    if (!arrays.count(countsTag)) return true;
    const Array& offsets = arrays[offsetsTag];
    const Array& counts = arrays[countsTag];
    if (offsets.count != counts.count || (offsets.type != 3 && offsets.type != 4) || (counts.type != 3 && counts.type != 4))
      return true;
    const unsigned ow = offsets.type == 3 ? 2 : 4, cw = counts.type == 3 ? 2 : 4;
    if (!source.Contains(offsets.at, offsets.count * ow) || !source.Contains(counts.at, counts.count * cw)) return true;
    const std::string o = source.Read(offsets.at, offsets.count * ow, "strip offsets");
    const std::string c = source.Read(counts.at, counts.count * cw, "strip byte counts");
    for (std::uint64_t i = 0; i < offsets.count; ++i)
      if (Overlaps(order.Uint(o, i * ow, ow), order.Uint(c, i * cw, cw), offset, length)) return true;
  }
  return false;
}

}  // namespace

XmpPacketRead ReadTiff(const ByteSource& source) {
  const Layout layout = Survey(source);
  XmpPacketRead result;
  if (layout.xmpEntry) {
    result.packet = source.Read(layout.xmpOffset, layout.xmpLength, "XMP packet");
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  }
  return result;
}

OutputPlan WriteTiff(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  const Layout layout = Survey(source);
  if (layout.big) source.Fail("BigTIFF files are read only");
  const Order& order = layout.order;
  OutputPlan plan;
  // A value that overlaps the header, the IFD or what other entries point
  // at (a damaged file) is never written over.
  const std::uint64_t ifdEnd = layout.ifd + layout.ifdBytes.size();
  const bool valueApart = layout.xmpEntry && !layout.xmpInline && layout.xmpOffset >= 8 &&
                          (layout.xmpOffset >= ifdEnd || layout.xmpOffset + layout.xmpLength <= layout.ifd) &&
                          !SharesBytes(source, layout, layout.xmpOffset, layout.xmpLength);
  if (valueApart)
    if (auto fitted = PacketOfSize(packet, layout.xmpLength)) {
      plan.Copy(0, layout.xmpOffset);
      plan.Insert(*fitted);
      plan.Copy(layout.xmpOffset + layout.xmpLength, source.Size() - layout.xmpOffset - layout.xmpLength);
      return plan;
    }
  const std::string text = PacketWithPadding(packet, options.padding);
  // New data goes at the end, on a word boundary as TIFF wants.
  const std::uint64_t end = source.Size() + (source.Size() & 1);
  auto checkOffset = [&](std::uint64_t offset) {
    if (offset + text.size() > 0xFFFFFFFFu) source.Fail("the XMP would lie past 4 GiB (32-bit TIFF offsets)");
  };
  if (layout.xmpEntry) {
    // The entry is changed where it is; the old value becomes spaces.
    checkOffset(end);
    const std::uint64_t entryAt = layout.ifd + 2 + *layout.xmpEntry * 12;
    const std::string entry = order.Put(kXmpTag, 2) + order.Put(kTypeByte, 2) + order.Put(text.size(), 4) +
                              order.Put(end, 4);
    std::vector<std::pair<std::uint64_t, std::string>> edits = {{entryAt, entry}};
    if (valueApart) edits.emplace_back(layout.xmpOffset, std::string(static_cast<std::size_t>(layout.xmpLength), ' '));
    std::sort(edits.begin(), edits.end());
    std::uint64_t pos = 0;
    for (const auto& [at, bytes] : edits) {
      if (at < pos) source.Fail("the XMP of tag 700 overlaps its IFD");
      plan.Copy(pos, at - pos);
      plan.Insert(bytes);
      pos = at + bytes.size();
    }
    plan.Copy(pos, source.Size() - pos);
    if (end != source.Size()) plan.Insert(std::string(1, '\0'));
    plan.Insert(text);
    return plan;
  }
  // A copy of the first IFD with the new entry in tag order, then the packet.
  if (layout.entries >= 65535) source.Fail("the first IFD has no room for another entry");
  const std::uint64_t newIfd = end;
  const std::uint64_t ifdSize = 2 + (layout.entries + 1) * 12 + 4;
  const std::uint64_t packetAt = newIfd + ifdSize;
  checkOffset(packetAt);
  std::string ifd = order.Put(layout.entries + 1, 2);
  bool placed = false;
  const std::string entry = order.Put(kXmpTag, 2) + order.Put(kTypeByte, 2) + order.Put(text.size(), 4) +
                            order.Put(packetAt, 4);
  for (std::uint64_t i = 0; i < layout.entries; ++i) {
    const std::size_t at = 2 + static_cast<std::size_t>(i) * 12;
    if (!placed && order.Uint(layout.ifdBytes, at, 2) > kXmpTag) {
      ifd += entry;
      placed = true;
    }
    ifd += layout.ifdBytes.substr(at, 12);
  }
  if (!placed) ifd += entry;
  ifd += layout.ifdBytes.substr(2 + static_cast<std::size_t>(layout.entries) * 12, 4);  // next IFD
  plan.Copy(0, 4);
  plan.Insert(order.Put(newIfd, 4));
  plan.Copy(8, source.Size() - 8);
  if (end != source.Size()) plan.Insert(std::string(1, '\0'));
  plan.Insert(ifd);
  plan.Insert(text);
  return plan;
}

}  // namespace qelmedia::detail
