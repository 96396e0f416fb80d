#ifndef QELMEDIA_SRC_CONTAINERWALK_H
#define QELMEDIA_SRC_CONTAINERWALK_H

// The container walkers of the packet readers, for the other readers of the
// same files (the media clock): the same structure rules, the same bounds,
// the same MediaError on a damaged structure.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

// One ISO base media / QuickTime box.
struct IsoBoxSpan {
  std::uint64_t offset = 0;
  std::uint64_t contentOffset = 0;  // after the header (size, type, large size)
  std::uint64_t end = 0;
  std::string type;
  std::uint64_t ContentSize() const { return end - contentOffset; }
};

// The boxes in [begin, end) (IsoMedia.cpp). Nested: fewer than 8 bytes left
// over end the list.
std::vector<IsoBoxSpan> ListIsoBoxes(const ByteSource& source, std::uint64_t begin, std::uint64_t end, bool nested);

// One chunk of a RIFF form; `size` is the data's (RF64: from ds64).
struct RiffChunkSpan {
  std::uint64_t offset = 0;
  std::string id;
  std::uint64_t size = 0;
  std::uint64_t DataOffset() const { return offset + 8; }
};

// The top-level chunks of a RIFF/RF64/BW64 file (Riff.cpp).
std::vector<RiffChunkSpan> ListRiffChunks(const ByteSource& source);

// The stored size of the ID3v2 tag at the start of the file (header,
// frames, padding, footer); 0 without one (Mp3.cpp).
std::uint64_t Id3v2TagSize(const ByteSource& source);

}  // namespace qelmedia::detail

#endif
