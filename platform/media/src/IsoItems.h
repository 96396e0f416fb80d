#ifndef QELMEDIA_SRC_ISOITEMS_H
#define QELMEDIA_SRC_ISOITEMS_H

// The XMP item of a `meta` box (HEIF, AVIF and MP4 files that store
// metadata as items): an `infe` entry of type 'mime' with content type
// "application/rdf+xml" in `iinf`, its bytes located by `iloc`.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

struct ItemExtent {
  std::uint64_t offset = 0;  // absolute, in the file
  std::uint64_t length = 0;
  std::uint64_t offsetFieldAt = 0;  // where the extent's offset field lies in the file
  std::uint64_t lengthFieldAt = 0;
};

struct XmpItem {
  std::uint32_t id = 0;
  bool inIdat = false;           // construction method 1: the bytes lie in the meta box's idat
  std::uint64_t baseOffset = 0;  // added to each extent's offset field
  unsigned offsetSize = 0, lengthSize = 0;  // widths of the extent fields (bytes)
  std::vector<ItemExtent> extents;
  std::uint64_t Length() const {
    std::uint64_t total = 0;
    for (const auto& e : extents) total += e.length;
    return total;
  }
};

struct MetaItems {
  std::optional<XmpItem> xmp;
  // Every file range some item points at by absolute offset (the XMP
  // item's too): bytes that must not move.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pinned;
};

// The items of the meta box whose content (after its version and flags)
// spans [contentBegin, contentEnd) of the file. A damaged iinf or iloc, or an
// XMP item whose bytes lie outside the file, is a MediaError.
MetaItems ReadMetaItems(const ByteSource& source, std::uint64_t contentBegin, std::uint64_t contentEnd);

// The meta box (whole, header at `metaOffset`, `metaHeaderSize` bytes of box
// header before its version and flags, ending at `metaEnd`) with an XMP
// item added: an infe entry (type 'mime', application/rdf+xml), an iloc
// entry of one extent at `dataAt` (absolute, in the new file) of
// `dataLength` bytes, and a 'cdsc' reference to the primary item. Every
// other item whose bytes lie after the old meta box is moved by `shift`
// (the new box's size minus the old one's: the size does not depend on
// dataAt or shift, so a first call with zeros gives it). MediaError when
// the boxes cannot take another item (no iinf or iloc, field widths of 0,
// 16-bit item IDs used up, offsets past their fields).
std::string MetaWithXmpItem(const ByteSource& source, std::uint64_t metaOffset, std::uint64_t metaHeaderSize,
                            std::uint64_t metaEnd, std::uint64_t dataAt, std::uint64_t dataLength, std::int64_t shift);

// The item's bytes, extents joined.
std::string ReadItem(const ByteSource& source, const XmpItem& item);

}  // namespace qelmedia::detail

#endif
