#include "Ebml.h"

namespace qelmedia::detail {
namespace {

// The length of a variable-length integer from its first byte (0: invalid).
unsigned VintLength(std::uint8_t first) {
  for (unsigned length = 1; length <= 8; ++length)
    if (first & (0x80u >> (length - 1))) return length;
  return 0;
}

}  // namespace

EbmlElement ReadEbmlElement(const ByteSource& source, std::uint64_t pos, std::uint64_t end) {
  const std::string head = source.ReadUpTo(pos, end - pos < 12 ? end - pos : 12);
  auto fail = [&](const std::string& what) { source.Fail("EBML element at byte " + std::to_string(pos) + ": " + what); };
  if (head.empty()) fail("truncated header");
  const unsigned idLength = VintLength(std::uint8_t(head[0]));
  if (idLength == 0 || idLength > 4) fail("invalid ID");
  if (head.size() < idLength + 1u) fail("truncated header");
  EbmlElement element;
  element.offset = pos;
  for (unsigned i = 0; i < idLength; ++i) element.id = (element.id << 8) | std::uint8_t(head[i]);
  const std::uint8_t first = std::uint8_t(head[idLength]);
  const unsigned sizeLength = VintLength(first);
  if (sizeLength == 0) fail("invalid size");
  if (head.size() < idLength + sizeLength) fail("truncated header");
  std::uint64_t size = first & (0xFFu >> sizeLength);
  bool allOnes = size == (0xFFu >> sizeLength);
  for (unsigned i = 1; i < sizeLength; ++i) {
    const std::uint8_t byte = std::uint8_t(head[idLength + i]);
    size = (size << 8) | byte;
    allOnes = allOnes && byte == 0xFF;
  }
  element.dataOffset = pos + idLength + sizeLength;
  if (element.dataOffset > end) fail("truncated header");
  if (allOnes) {
    element.unknownSize = true;
    element.size = end - element.dataOffset;
  } else {
    if (size > end - element.dataOffset) fail("runs past the end of its parent");
    element.size = size;
  }
  return element;
}

std::vector<EbmlElement> ListEbmlElements(const ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                          std::size_t limit) {
  std::vector<EbmlElement> elements;
  for (std::uint64_t pos = begin; pos < end;) {
    if (elements.size() >= limit) source.Fail("more EBML elements in one parent than " + std::to_string(limit));
    elements.push_back(ReadEbmlElement(source, pos, end));
    if (elements.back().unknownSize) break;
    pos = elements.back().End();
  }
  return elements;
}

std::uint64_t ReadEbmlUnsigned(const ByteSource& source, const EbmlElement& element) {
  if (element.size > 8) source.Fail("EBML integer at byte " + std::to_string(element.offset) + " is too long");
  const std::string bytes = source.Read(element.dataOffset, element.size, "EBML integer");
  std::uint64_t value = 0;
  for (char c : bytes) value = (value << 8) | std::uint8_t(c);
  return value;
}

std::string ReadEbmlBytes(const ByteSource& source, const EbmlElement& element, std::uint64_t limit) {
  if (element.size > limit)
    source.Fail("EBML element at byte " + std::to_string(element.offset) + " is larger than " + std::to_string(limit) +
                " bytes");
  return source.Read(element.dataOffset, element.size, "EBML data");
}

}  // namespace qelmedia::detail
