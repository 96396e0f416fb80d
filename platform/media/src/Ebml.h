#ifndef QELMEDIA_SRC_EBML_H
#define QELMEDIA_SRC_EBML_H

// EBML, the element structure of Matroska and WebM: each element is
// "ID size data", ID and size as variable-length integers (the count of
// leading zero bits of the first byte gives the length); a size of all ones
// means "unknown" (the element runs until something that cannot be inside
// it). Reads go through a ByteSource, one header at a time, every size
// checked against the element's parent.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

struct EbmlElement {
  std::uint32_t id = 0;         // with its length marker, as IDs are written (e.g. 0x1A45DFA3)
  std::uint64_t offset = 0;     // of the ID
  std::uint64_t dataOffset = 0;
  std::uint64_t size = 0;       // of the data; for an unknown size, up to the parent's end
  bool unknownSize = false;
  std::uint64_t End() const { return dataOffset + size; }
};

// The element whose header starts at `pos`, inside a parent ending at `end`.
// A header cut short, an ID or size longer than 4 and 8 bytes, or a size
// past `end` is a MediaError.
EbmlElement ReadEbmlElement(const ByteSource& source, std::uint64_t pos, std::uint64_t end);

// The elements of [begin, end), in order; an element of unknown size ends
// the list (it is included, its size taken to `end`). At most `limit`
// elements (more is a MediaError).
std::vector<EbmlElement> ListEbmlElements(const ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                          std::size_t limit = 1'000'000);

// An unsigned integer element's value (at most 8 bytes).
std::uint64_t ReadEbmlUnsigned(const ByteSource& source, const EbmlElement& element);

// A string or binary element's bytes (at most `limit` of them, else a
// MediaError); trailing NULs of a string are the caller's to drop.
std::string ReadEbmlBytes(const ByteSource& source, const EbmlElement& element, std::uint64_t limit);

}  // namespace qelmedia::detail

#endif
