#ifndef QELMEDIA_SRC_EBML_H
#define QELMEDIA_SRC_EBML_H

// Bounded reading of EBML, the element structure of Matroska and WebM
// files: each element is an ID (1-4 bytes, length marker kept), a size (1-8
// bytes, length marker removed; all ones: unknown) and its data. Every
// element is checked against its parent's end; reading one costs a read of
// its header only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

struct EbmlElement {
  std::uint32_t id = 0;
  std::uint64_t offset = 0;      // where its header starts
  std::uint64_t dataOffset = 0;
  std::uint64_t dataSize = 0;    // unknown size: up to the parent's end
  bool unknownSize = false;
  std::uint64_t End() const { return dataOffset + dataSize; }
};

constexpr std::uint32_t kEbmlHeaderId = 0x1A45DFA3;

// The element whose header starts at `pos` (before `end`, its parent's end).
EbmlElement ReadEbmlElement(const ByteSource& source, std::uint64_t pos, std::uint64_t end);

// The elements in [begin, end). An element of unknown size runs to `end`
// and is the list's last. More than `maxCount` elements: MediaError.
std::vector<EbmlElement> ListEbmlChildren(const ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                          std::size_t maxCount = 1'000'000);

// The first element of each of `ids` among the top-level children of a
// Segment: from the walk of its children (one header read each; it stops at
// an element of unknown size, a live cluster), else from the SeekHead's
// entries. Indexed as `ids`; an id not found is left empty.
std::vector<std::optional<EbmlElement>> FindSegmentElements(const ByteSource& source, const EbmlElement& segment,
                                                            const std::vector<std::uint32_t>& ids);

// An unsigned integer element (0-8 bytes).
std::uint64_t EbmlUnsigned(const ByteSource& source, const EbmlElement& element);
// A float element (0, 4 or 8 bytes).
double EbmlFloat(const ByteSource& source, const EbmlElement& element);
// A string or binary element of at most `maxSize` bytes.
std::string EbmlBytes(const ByteSource& source, const EbmlElement& element, std::uint64_t maxSize);

}  // namespace qelmedia::detail

#endif
