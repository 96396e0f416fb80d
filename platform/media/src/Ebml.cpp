/*
 * Decodes EBML element headers into bounded records and reads typed values from them.
 * ReadEbmlElement takes one header and holds it to its parent's end, ListEbmlChildren repeats that
 * from sibling to sibling, and FindSegmentElements uses both to locate wanted elements of a
 * Segment. The value functions take a record from any of these and read its data. No state is kept
 * between calls: offsets count from the start of the source, so a child must be read with the end
 * of its own parent.
 */
#include "Ebml.h"

#include <cstring>

namespace qelmedia::detail {
namespace {

// The length of a variable-size integer from its first byte (0: invalid).
int VintLength(std::uint8_t first) {
  // The highest set bit gives the length: 0x1A is 0001 1010, so the first mask to match is 0x10
  // and the result is 4.
  for (int length = 1; length <= 8; ++length)
    if (first & (0x80 >> (length - 1))) return length;
  return 0;
}

std::string Hex(std::uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The body runs once even for 0, which gives "0x0" and not a bare prefix.
  do {
    out.insert(out.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  return "0x" + out;
}

}  // namespace

EbmlElement ReadEbmlElement(const ByteSource& source, std::uint64_t pos, std::uint64_t end) {
  const std::string where = "EBML element at byte " + std::to_string(pos);
  // Twelve bytes hold the longest header, a 4-byte ID and an 8-byte size. A pos beyond end would
  // make the unsigned subtraction wrap.
  std::string head = source.Read(pos, std::min<std::uint64_t>(12, end - pos), "EBML element header");
  if (head.empty()) source.Fail("truncated " + where);
  const int idLength = VintLength(std::uint8_t(head[0]));
  if (idLength == 0 || idLength > 4) source.Fail(where + ": invalid element ID");
  if (head.size() < static_cast<std::size_t>(idLength) + 1) source.Fail("truncated " + where);
  EbmlElement element;
  element.offset = pos;
  for (int i = 0; i < idLength; ++i) element.id = (element.id << 8) | std::uint8_t(head[i]);
  const std::uint8_t first = std::uint8_t(head[idLength]);
  const int sizeLength = VintLength(first);
  if (sizeLength == 0) source.Fail(where + ": invalid element size");
  if (head.size() < static_cast<std::size_t>(idLength + sizeLength)) source.Fail("truncated " + where);
  // The mask drops the length marker: for 40 7F the length is 2, 0x40 & 0x3F leaves 0, and the
  // next byte makes the size 127. FF and 7F FF have all value bits set, so their size is unknown.
  // With an 8-byte size the first byte holds no value bits and the other seven decide.
  std::uint64_t size = first & (0xFFu >> sizeLength);
  bool allOnes = size == (0xFFu >> sizeLength);
  for (int i = 1; i < sizeLength; ++i) {
    const std::uint8_t b = std::uint8_t(head[idLength + i]);
    size = (size << 8) | b;
    allOnes = allOnes && b == 0xFF;
  }
  element.dataOffset = pos + idLength + sizeLength;
  if (allOnes) {
    element.unknownSize = true;
    element.dataSize = end - element.dataOffset;
  } else {
    // Compared with the room left, since dataOffset + size could wrap for a huge size. The header
    // bytes all came from before end, so the subtraction cannot wrap.
    if (size > end - element.dataOffset)
      source.Fail(where + " (ID " + Hex(element.id) + ") runs past the end of its parent");
    element.dataSize = size;
  }
  return element;
}

std::vector<EbmlElement> ListEbmlChildren(const ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                          std::size_t maxCount) {
  std::vector<EbmlElement> children;
  std::uint64_t pos = begin;
  while (pos < end) {
    if (children.size() >= maxCount)
      source.Fail("more than " + std::to_string(maxCount) + " EBML elements in one parent");
    // A header takes at least two bytes, so pos advances even past empty elements and the loop
    // ends.
    children.push_back(ReadEbmlElement(source, pos, end));
    if (children.back().unknownSize) break;
    pos = children.back().End();
  }
  return children;
}

std::uint64_t EbmlUnsigned(const ByteSource& source, const EbmlElement& element) {
  if (element.dataSize > 8) source.Fail("EBML integer of " + std::to_string(element.dataSize) + " bytes");
  std::string bytes = source.Read(element.dataOffset, element.dataSize, "EBML integer");
  std::uint64_t value = 0;
  for (char c : bytes) value = (value << 8) | std::uint8_t(c);
  return value;
}

double EbmlFloat(const ByteSource& source, const EbmlElement& element) {
  if (element.dataSize == 0) return 0;
  if (element.dataSize != 4 && element.dataSize != 8) source.Fail("EBML float of " + std::to_string(element.dataSize) + " bytes");
  // The bytes are joined high byte first into an integer and its bits then copied, so the result
  // does not depend on the host's byte order: 3F 80 00 00 becomes 0x3F800000, which is 1.0.
  const std::uint64_t bits = EbmlUnsigned(source, element);
  if (element.dataSize == 4) {
    const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &narrow, 4);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string EbmlBytes(const ByteSource& source, const EbmlElement& element, std::uint64_t maxSize) {
  if (element.dataSize > maxSize)
    source.Fail("EBML element " + Hex(element.id) + " larger than " + std::to_string(maxSize) + " bytes");
  return source.Read(element.dataOffset, element.dataSize, "EBML element");
}

std::vector<std::optional<EbmlElement>> FindSegmentElements(const ByteSource& source, const EbmlElement& segment,
                                                            const std::vector<std::uint32_t>& ids) {
  constexpr std::uint32_t kSeekHead = 0x114D9B74, kSeek = 0x4DBB, kSeekId = 0x53AB, kSeekPosition = 0x53AC;
  std::vector<std::optional<EbmlElement>> found(ids.size());
  auto slot = [&](std::uint32_t id) -> std::optional<EbmlElement>* {
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return &found[i];
    return nullptr;
  };
  const std::vector<EbmlElement> top = ListEbmlChildren(source, segment.dataOffset, segment.End());
  // The first element with an ID wins; later duplicates find the slot filled.
  for (const EbmlElement& e : top)
    if (auto* s = slot(e.id); s && !*s && !e.unknownSize) *s = e;
  for (const EbmlElement& head : top) {
    if (head.id != kSeekHead || head.unknownSize) continue;
    for (const EbmlElement& seek : ListEbmlChildren(source, head.dataOffset, head.End())) {
      if (seek.id != kSeek) continue;
      std::uint64_t id = 0;
      std::optional<std::uint64_t> position;
      for (const EbmlElement& field : ListEbmlChildren(source, seek.dataOffset, seek.End())) {
        if (field.id == kSeekId) id = EbmlUnsigned(source, field);
        if (field.id == kSeekPosition) position = EbmlUnsigned(source, field);
      }
      auto* s = id <= 0xFFFFFFFFu ? slot(static_cast<std::uint32_t>(id)) : nullptr;
      // Positions count from the start of the Segment's data. The bound keeps the sum below before
      // the Segment's end, and a slot already filled by the walk is not replaced.
      if (!position || !s || *s || *position >= segment.dataSize) continue;
      const EbmlElement e = ReadEbmlElement(source, segment.dataOffset + *position, segment.End());
      // An entry that points at a different element is passed over, leaving the slot free for a
      // later entry.
      if (e.id == id && !e.unknownSize) *s = e;
    }
  }
  return found;
}

}  // namespace qelmedia::detail
