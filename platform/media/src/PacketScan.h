#ifndef QELMEDIA_SRC_PACKETSCAN_H
#define QELMEDIA_SRC_PACKETSCAN_H

// The packet scan of bytes of no known format, over a ByteSource read one
// bounded chunk at a time (patterns that straddle two chunks are found: the
// last bytes of a chunk are kept until the next one is there). Memory is the
// chunk plus the offsets of the last candidates, whatever the file's size.

#include <cstdint>
#include <optional>

#include "ByteSource.h"

namespace qelmedia::detail {

struct ByteSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The packet the scan chooses (see ScanForXmpPacket in qelmedia/MediaFile.h);
// at most the last kKeptPackets complete wrapped packets are tried.
std::optional<ByteSpan> ScanSourceForPacket(const ByteSource& source, std::size_t chunkBytes);

constexpr std::size_t kKeptPackets = 64;

}  // namespace qelmedia::detail

#endif
