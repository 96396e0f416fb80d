#ifndef QELMEDIA_SRC_ISOBOXES_H
#define QELMEDIA_SRC_ISOBOXES_H

// The box walk of ISO base media / QuickTime files (IsoMedia.cpp), shared by
// the XMP and the chapter readers and writers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

struct Box {
  std::uint64_t offset = 0;
  std::uint64_t headerSize = 0;
  std::uint64_t size = 0;
  std::string type;
  bool largeSize = false;   // 64-bit size field
  bool toEnd = false;       // size 0: runs to the end of its container
  bool xmpUuid = false;     // a uuid box holding XMP

  std::uint64_t End() const { return offset + size; }
  std::uint64_t ContentOffset() const { return offset + headerSize; }
  std::uint64_t ContentSize() const { return size - headerSize; }
};

// A box type as an error message shows it: bytes outside printable ASCII
// as \xNN.
std::string Printable(std::string_view type);

// The boxes in [begin, end) of the source. Inside a box (nested), fewer than
// 8 bytes left over end the list (QuickTime ends udta with a 32-bit zero).
std::vector<Box> ListBoxes(const ByteSource& source, std::uint64_t begin, std::uint64_t end, bool nested);

// The first box of this type, or null.
const Box* FindBox(const std::vector<Box>& boxes, std::string_view type);

// A box header for `contentSize` bytes of content (64-bit size when needed),
// and a whole box.
std::string BoxHeader(std::string_view type, std::uint64_t contentSize);
std::string MakeBox(std::string_view type, std::string_view content);

// mdat and moof: boxes that chunk offsets point into.
bool IsMediaBox(const Box& box);

// Shifts every chunk offset (stco, co64) in `moov` (a whole moov box) that
// points at or after `from` by `delta`: the media data behind a grown (or
// shrunk) moov moved by that much. An offset past the end of `source`, or
// one that would leave 32 bits, is a MediaError (shifted, it would wrap or
// point into the new headers).
void ShiftChunkOffsets(std::string& moov, std::uint64_t from, std::int64_t delta, const ByteSource& source);

}  // namespace qelmedia::detail

#endif
