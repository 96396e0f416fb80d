/*
 * Reads a meta box into memory, locates the item in it that carries the XMP, and builds a larger
 * copy of the box with such an item added. Both directions split the box into children, then step
 * through their fields with one bounds-checked cursor and one parser for the iloc header, so
 * reading and writing agree on field widths. Reading turns iloc's stored offsets into absolute
 * file positions, which the item reader then relies on. Writing copies existing entries field by
 * field, moves the offsets that need it, and reassembles the children in their old order.
 */
#include "IsoItems.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace qelmedia::detail {
namespace {

// A meta box holds item descriptions, not media: one larger than this is
// refused rather than read into memory.
constexpr std::uint64_t kMaxMetaBytes = std::uint64_t{64} << 20;
// Compared byte for byte when reading and written as it stands into a new entry, so an item added
// here is found again by the reader.
constexpr std::string_view kXmpMime = "application/rdf+xml";

// The three positions satisfy start < content <= end. The content follows the 8 or 16 byte
// size-and-type header, so in a box with version and flags it begins with those.
struct Child {
  std::string type;
  std::size_t start = 0, content = 0, end = 0;  // in the meta buffer
};


// Reads fields of a box's content, refusing to read past its end.
class Fields {
 public:
  // Neither the source nor the bytes are copied: both must outlive the cursor. The starting
  // position must not lie past the end, as Need subtracts the two.
  Fields(const ByteSource& source, std::string_view bytes, std::size_t at, std::size_t end, const char* box)
      : m_source(source), m_bytes(bytes), m_at(at), m_end(end), m_box(box) {}
  // Big-endian, for widths up to 8. A width of 0 returns 0 and consumes nothing, which lets iloc
  // fields that are absent be read like the others.
  std::uint64_t Uint(unsigned width) {
    Need(width);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | std::uint8_t(m_bytes[m_at + i]);
    m_at += width;
    return v;
  }
  std::string_view Text() {  // up to a NUL, or to the end of the box
    // The search runs over the whole meta buffer, so the NUL it finds may belong to a later box. A
    // position past this box's end is therefore replaced by the end.
    std::size_t nul = m_bytes.find('\0', m_at);
    std::size_t stop = nul == std::string_view::npos || nul > m_end ? m_end : nul;
    std::string_view text = m_bytes.substr(m_at, stop - m_at);
    m_at = stop < m_end ? stop + 1 : m_end;
    return text;
  }
  std::size_t Position() const { return m_at; }
  bool AtEnd() const { return m_at >= m_end; }

 private:
  void Need(std::size_t n) {
    // Written as a subtraction because the position never passes the end, so it cannot wrap,
    // whereas adding a large n to the position could.
    if (m_end - m_at < n) m_source.Fail(std::string("truncated '") + m_box + "' box in the meta box");
  }
  const ByteSource& m_source;
  std::string_view m_bytes;
  std::size_t m_at, m_end;
  const char* m_box;
};

// The start of an iloc box: its version and flags, then the widths of its
// fields (each 0, 4 or 8 bytes), as the reader and the writer both read it.
struct IlocHeader {
  unsigned version = 0;
  // Kept whole so that a rebuilt iloc can store the same widths its copied entries were laid out
  // with.
  unsigned sizes = 0;  // the four widths as stored
  unsigned offsetSize = 0, lengthSize = 0, baseSize = 0, indexSize = 0;
};

IlocHeader ReadIlocHeader(const ByteSource& source, Fields& f) {
  IlocHeader header;
  header.version = static_cast<unsigned>(f.Uint(1));
  f.Uint(3);
  if (header.version > 2) source.Fail("iloc box of unknown version " + std::to_string(header.version));
  // Four bits per width, highest first: 0x4480 gives offsets of 4 bytes, lengths of 4, bases of 8
  // and no index. Version 0 has no index field, so its lowest four bits are ignored.
  header.sizes = static_cast<unsigned>(f.Uint(2));
  header.offsetSize = header.sizes >> 12;
  header.lengthSize = (header.sizes >> 8) & 15;
  header.baseSize = (header.sizes >> 4) & 15;
  header.indexSize = header.version >= 1 ? header.sizes & 15 : 0;
  // This also keeps the fields within the 64 bits that Uint and PutUint work with.
  for (unsigned width : {header.offsetSize, header.lengthSize, header.baseSize, header.indexSize})
    if (width != 0 && width != 4 && width != 8) source.Fail("iloc box with a field width of " + std::to_string(width));
  return header;
}

// Splits [begin, end) into boxes without looking inside them; begin must not exceed end. Fewer
// than 8 bytes left over are ignored. A size of 1 means a 64-bit size follows the type, and 0
// means the box takes all that is left.
std::vector<Child> Children(const ByteSource& source, std::string_view bytes, std::size_t begin, std::size_t end) {
  std::vector<Child> children;
  std::size_t pos = begin;
  while (end - pos >= 8) {
    std::uint64_t size = Be32(bytes, pos);
    std::size_t header = 8;
    if (size == 1) {
      if (end - pos < 16) source.Fail("truncated box header in the meta box");
      size = Be64(bytes, pos + 8);
      header = 16;
    } else if (size == 0) {
      size = end - pos;
    }
    // A size below the header's would stall the walk or put content past the end. Comparing with
    // the bytes left, not adding to pos, keeps a huge 64-bit size from wrapping.
    if (size < header || size > end - pos) source.Fail("a box in the meta box runs past its end");
    children.push_back({std::string(bytes.substr(pos + 4, 4)), pos, pos + header, pos + static_cast<std::size_t>(size)});
    pos += static_cast<std::size_t>(size);
  }
  return children;
}

// Returns the first match, or null. The pointer goes into the vector, so it holds only while the
// vector is alive and unchanged.
const Child* Find(const std::vector<Child>& children, std::string_view type) {
  for (const auto& c : children)
    if (c.type == type) return &c;
  return nullptr;
}

// Item IDs of 'mime' items of type application/rdf+xml.
std::vector<std::uint32_t> XmpItemIds(const ByteSource& source, std::string_view bytes, const Child& iinf) {
  Fields f(source, bytes, iinf.content, iinf.end, "iinf");
  const unsigned version = static_cast<unsigned>(f.Uint(1));
  f.Uint(3);
  f.Uint(version == 0 ? 2 : 4);  // entry count: the boxes that follow are what counts
  std::vector<std::uint32_t> ids;
  for (const auto& infe : Children(source, bytes, f.Position(), iinf.end)) {
    if (infe.type != "infe") continue;
    Fields e(source, bytes, infe.content, infe.end, "infe");
    const unsigned v = static_cast<unsigned>(e.Uint(1));
    e.Uint(3);
    if (v < 2) continue;  // the item type field came with version 2
    const auto id = static_cast<std::uint32_t>(e.Uint(v == 2 ? 2 : 4));
    e.Uint(2);  // protection index
    const std::uint64_t type = e.Uint(4);
    if (type != 0x6D696D65u) continue;  // 'mime'
    e.Text();  // item name
    if (e.Text() != kXmpMime) continue;
    // The content encoding is an optional third string: a box that ends before it, or holds an
    // empty one, stores the XMP as plain bytes.
    if (!e.AtEnd() && !e.Text().empty()) source.Fail("the XMP item is content-encoded (not supported)");
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// Walks the whole of iloc even when there is no XMP item, since the ranges of the other items are
// needed as well. The end must not lie before the beginning, or the unsigned size check would see
// a huge number.
MetaItems ReadMetaItems(const ByteSource& source, std::uint64_t contentBegin, std::uint64_t contentEnd) {
  MetaItems result;
  if (contentEnd - contentBegin > kMaxMetaBytes) source.Fail("meta box larger than 64 MiB");
  const std::string meta = source.Read(contentBegin, contentEnd - contentBegin, "meta box");
  const std::vector<Child> children = Children(source, meta, 0, meta.size());
  const Child* iinf = Find(children, "iinf");
  const Child* iloc = Find(children, "iloc");
  const std::vector<std::uint32_t> ids = iinf ? XmpItemIds(source, meta, *iinf) : std::vector<std::uint32_t>();
  if (!iloc) {
    if (!ids.empty()) source.Fail("meta box with an XMP item but no iloc box");
    return result;
  }

  Fields f(source, meta, iloc->content, iloc->end, "iloc");
  const IlocHeader header = ReadIlocHeader(source, f);
  const unsigned version = header.version;
  const unsigned offsetSize = header.offsetSize, lengthSize = header.lengthSize, baseSize = header.baseSize,
                 indexSize = header.indexSize;
  const std::uint64_t count = f.Uint(version < 2 ? 2 : 4);
  const Child* idat = Find(children, "idat");
  std::optional<XmpItem>& found = result.xmp;
  for (std::uint64_t i = 0; i < count; ++i) {
    XmpItem item;
    item.id = static_cast<std::uint32_t>(f.Uint(version < 2 ? 2 : 4));
    unsigned method = 0;
    // Only the low four bits hold the construction method. Version 0 lacks the field, so its items
    // count as method 0, with offsets into the file.
    if (version >= 1) method = static_cast<unsigned>(f.Uint(2) & 15);
    f.Uint(2);  // data reference index
    item.baseOffset = f.Uint(baseSize);
    const std::uint64_t extents = f.Uint(2);
    item.offsetSize = offsetSize;
    item.lengthSize = lengthSize;
    item.inIdat = method == 1;
    for (std::uint64_t e = 0; e < extents; ++e) {
      f.Uint(indexSize);
      ItemExtent extent;
      // Taken before the field is read, as reading moves the position on. Adding contentBegin
      // turns a buffer position into a file position, where a writer can patch the field in place.
      extent.offsetFieldAt = contentBegin + f.Position();
      extent.offset = f.Uint(offsetSize);
      extent.lengthFieldAt = contentBegin + f.Position();
      extent.length = f.Uint(lengthSize);
      item.extents.push_back(extent);
      // Uses the offset as stored, before it is made absolute below: base 1000 and offset 200 with
      // length 50 pin (1200, 50). A sum that would wrap is left out.
      if (method == 0 && extent.offset <= ~std::uint64_t{0} - item.baseOffset)
        result.pinned.emplace_back(item.baseOffset + extent.offset, extent.length);
    }
    // Only the first XMP item is located, by its first iloc entry. Later entries are still parsed
    // so that their ranges are pinned.
    if (ids.empty() || item.id != ids.front() || found) continue;
    if (method > 1) source.Fail("the XMP item is built from other items (not supported)");
    std::uint64_t base = item.baseOffset, limit = source.Size();
    if (item.inIdat) {
      if (!idat) source.Fail("the XMP item lies in an idat box the meta box does not have");
      // Offsets of an idat item count from idat's content: with contentBegin 100, that content at
      // 40 in the buffer, base 0 and offset 8, the bytes start at 148 in the file. The limit
      // becomes the end of idat, so they cannot reach into the next box.
      base += contentBegin + idat->content;
      limit = contentBegin + idat->end;
    }
    for (auto& extent : item.extents) {
      if (lengthSize == 0) source.Fail("the XMP item's extent has no length");
      if (extent.offset > ~std::uint64_t{0} - base) source.Fail("the XMP item's offset overflows");
      // The offset becomes absolute here, while baseOffset keeps its stored value, which is needed
      // to work out a new offset field.
      extent.offset += base;
      // The first test must come first: it keeps the subtraction in the second from wrapping.
      if (extent.offset > limit || extent.length > limit - extent.offset)
        source.Fail("the XMP item lies outside the file");
    }
    found = std::move(item);
  }
  if (!ids.empty() && !found) source.Fail("the XMP item has no location in the iloc box");
  return result;
}

namespace {

// The counterpart of Fields::Uint: PutUint(0x1234, 4) gives 00 00 12 34, and a width of 0 gives an
// empty string. Bytes that do not fit the width are dropped silently, so a value's range has to be
// checked beforehand.
std::string PutUint(std::uint64_t v, unsigned width) {
  std::string out(width, '\0');
  for (unsigned i = 0; i < width; ++i) out[width - 1 - i] = char(v >> (8 * i));
  return out;
}

// The 12 bytes are size, type, version and three bytes of flags, which are written as zero.
// Content of 10 bytes gives a stated size of 22.
std::string FullBox(std::string_view type, unsigned version, std::string_view content) {
  return PutBe32(static_cast<std::uint32_t>(12 + content.size())) + std::string(type) + char(version) +
         std::string(3, '\0') + std::string(content);
}

// A child box's bytes; one of size 0 ("to the end of its parent") states
// its size, so that a box appended after it is not taken into it.
std::string ChildBytes(std::string_view bytes, const Child& child) {
  std::string out(bytes.substr(child.start, child.end - child.start));
  if (Be32(out) == 0) out.replace(0, 4, PutBe32(static_cast<std::uint32_t>(out.size())));
  return out;
}

// Goes through Children instead of copying the range whole, so that an open last box gets its size
// and stray bytes after it are dropped before a new box is appended.
std::string ChildrenBytes(const ByteSource& source, std::string_view bytes, std::size_t begin, std::size_t end) {
  std::string out;
  for (const auto& child : Children(source, bytes, begin, end)) out += ChildBytes(bytes, child);
  return out;
}

// An offset field moved by `shift`, checked against its width.
std::uint64_t Shifted(const ByteSource& source, std::uint64_t value, std::int64_t shift, unsigned width) {
  // A negative shift becomes a large unsigned number whose addition wraps round to the difference:
  // 1000 moved by -200 gives 800. The test below refuses a shift that would go under zero.
  const std::uint64_t moved = value + static_cast<std::uint64_t>(shift);
  if ((shift < 0 && value < static_cast<std::uint64_t>(-shift)) || (width == 4 && moved > 0xFFFFFFFFu))
    source.Fail("an item's moved location does not fit its iloc field");
  return moved;
}

}  // namespace

// Rebuilds iloc first, which yields the highest ID in use there, then raises that by the IDs in
// iinf before choosing the new one. The same ID then goes into the new iloc, infe and cdsc
// entries, which is what ties them together.
std::string MetaWithXmpItem(const ByteSource& source, std::uint64_t metaOffset, std::uint64_t metaHeaderSize,
                            std::uint64_t metaEnd, std::uint64_t dataAt, std::uint64_t dataLength, std::int64_t shift) {
  const std::uint64_t contentBegin = metaOffset + metaHeaderSize + 4;
  if (metaEnd - contentBegin > kMaxMetaBytes) source.Fail("meta box larger than 64 MiB");
  // Read apart from the children because it is put back unchanged in front of them.
  const std::string versionAndFlags = source.Read(metaOffset + metaHeaderSize, 4, "meta box");
  const std::string meta = source.Read(contentBegin, metaEnd - contentBegin, "meta box");
  const std::vector<Child> children = Children(source, meta, 0, meta.size());
  const Child* iinf = Find(children, "iinf");
  const Child* iloc = Find(children, "iloc");
  const Child* pitm = Find(children, "pitm");
  const Child* iref = Find(children, "iref");
  if (!iinf || !iloc) source.Fail("a meta box without iinf and iloc cannot take an XMP item");

  // iloc: every entry copied, offsets past the old meta box moved, the new
  // entry added with an ID above all others.
  Fields f(source, meta, iloc->content, iloc->end, "iloc");
  const IlocHeader header = ReadIlocHeader(source, f);
  const unsigned version = header.version, sizes = header.sizes;
  const unsigned offsetSize = header.offsetSize, lengthSize = header.lengthSize, baseSize = header.baseSize,
                 indexSize = header.indexSize;
  if (offsetSize == 0 || lengthSize == 0) source.Fail("the iloc box has no room for an item's location");
  // The entry count has the same width as the item IDs: 2 bytes before version 2, 4 from then on.
  const unsigned idSize = version < 2 ? 2 : 4;
  const std::uint64_t count = f.Uint(idSize);
  std::string entries;
  std::uint64_t maxId = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t id = f.Uint(idSize);
    maxId = std::max(maxId, id);
    entries += PutUint(id, idSize);
    unsigned method = 0;
    if (version >= 1) {
      // The field is copied whole, so the twelve bits above the method survive.
      const std::uint64_t field = f.Uint(2);
      method = static_cast<unsigned>(field & 15);
      entries += PutUint(field, 2);
    }
    const std::uint64_t reference = f.Uint(2);
    entries += PutUint(reference, 2);
    std::uint64_t base = f.Uint(baseSize);
    // Only offsets counted from the start of this file are affected. Those into idat or another
    // item, or with a data reference other than 0, stay as they are.
    const bool moves = method == 0 && reference == 0;
    // Either the base or the offsets move, not both, or the item would move twice. With metaEnd
    // 5000 and shift 120, base 6000 and offset 10 become 6120 and 10; base 0 and offset 6010
    // become 0 and 6130.
    const bool baseMoves = moves && baseSize > 0 && base >= metaEnd;
    if (baseMoves) base = Shifted(source, base, shift, baseSize);
    entries += PutUint(base, baseSize);
    const std::uint64_t extents = f.Uint(2);
    entries += PutUint(extents, 2);
    for (std::uint64_t e = 0; e < extents; ++e) {
      entries += PutUint(f.Uint(indexSize), indexSize);
      std::uint64_t offset = f.Uint(offsetSize);
      if (moves && !baseMoves && base + offset >= metaEnd) offset = Shifted(source, offset, shift, offsetSize);
      entries += PutUint(offset, offsetSize);
      entries += PutUint(f.Uint(lengthSize), lengthSize);
    }
  }
  // The ID: above every item's in iinf as well.
  Fields info(source, meta, iinf->content, iinf->end, "iinf");
  const unsigned infVersion = static_cast<unsigned>(info.Uint(1));
  info.Uint(3);
  const unsigned infCountSize = infVersion == 0 ? 2 : 4;
  const std::uint64_t infCount = info.Uint(infCountSize);
  const std::size_t infeBegin = info.Position();
  for (const auto& infe : Children(source, meta, infeBegin, iinf->end)) {
    if (infe.type != "infe") continue;
    Fields e(source, meta, infe.content, infe.end, "infe");
    const unsigned v = static_cast<unsigned>(e.Uint(1));
    e.Uint(3);
    // The ID is 2 bytes wide up to version 2 and 4 bytes after it.
    maxId = std::max(maxId, v < 2 ? e.Uint(2) : e.Uint(v == 2 ? 2 : 4));
  }
  const std::uint64_t id = maxId + 1;
  // Both counts grow by one as well, and a 16-bit count of 65535 would wrap to 0. An ID of 65536
  // does not fit a 16-bit iloc field either.
  if ((idSize == 2 && id > 0xFFFF) || (infCountSize == 2 && infCount >= 0xFFFF) || (idSize == 2 && count >= 0xFFFF))
    source.Fail("the meta box has no item ID left for an XMP item");
  std::string entry = PutUint(id, idSize);
  if (version >= 1) entry += PutUint(0, 2);  // construction method 0: file offset
  // Data reference 0, base 0, one extent, index 0. With a base of 0 the offset field can hold
  // dataAt itself; fields of width 0 add no bytes.
  entry += PutUint(0, 2) + PutUint(0, baseSize) + PutUint(1, 2) + PutUint(0, indexSize);
  if (offsetSize == 4 && dataAt > 0xFFFFFFFFu) source.Fail("the XMP item would lie past 4 GiB (32-bit iloc offsets)");
  if (lengthSize == 4 && dataLength > 0xFFFFFFFFu) source.Fail("XMP item too large");
  entry += PutUint(dataAt, offsetSize) + PutUint(dataLength, lengthSize);
  const std::string newIloc =
      FullBox("iloc", version, PutUint(sizes, 2) + PutUint(count + 1, idSize) + entries + entry);

  // Version 2 stores a 16-bit ID, version 3 a 32-bit one, so an ID of 65536 or more needs version
  // 3.
  const unsigned infeVersion = id > 0xFFFF ? 3 : 2;
  // The item is named "XMP". The box ends after the content type's NUL, leaving out the content
  // encoding, which XmpItemIds takes as not encoded.
  const std::string infeBox = FullBox("infe", infeVersion,
                                      PutUint(id, infeVersion == 2 ? 2 : 4) + PutUint(0, 2) + "mime" + "XMP" +
                                          std::string(1, '\0') + std::string(kXmpMime) + std::string(1, '\0'));
  const std::string newIinf = FullBox("iinf", infVersion,
                                      PutUint(infCount + 1, infCountSize) +
                                          ChildrenBytes(source, meta, infeBegin, iinf->end) + infeBox);

  // The XMP item describes the primary item ('cdsc'), as readers expect.
  std::string newIref;
  if (pitm) {
    Fields p(source, meta, pitm->content, pitm->end, "pitm");
    const unsigned pv = static_cast<unsigned>(p.Uint(1));
    p.Uint(3);
    const std::uint64_t primary = p.Uint(pv == 0 ? 2 : 4);
    unsigned refVersion = 0;
    std::string refs;
    if (iref) {
      Fields r(source, meta, iref->content, iref->end, "iref");
      // An existing iref keeps its version, because the references copied from it have IDs of that
      // width. Only a new box is free to choose the wider form.
      refVersion = static_cast<unsigned>(r.Uint(1));
      r.Uint(3);
      refs = ChildrenBytes(source, meta, r.Position(), iref->end);
    } else {
      refVersion = id > 0xFFFF || primary > 0xFFFF ? 1 : 0;
    }
    const unsigned refIdSize = refVersion == 0 ? 2 : 4;
    if (refIdSize == 2 && (id > 0xFFFF || primary > 0xFFFF)) source.Fail("the iref box has no room for the XMP item");
    // From the XMP item, one target, the primary item. With 16-bit IDs these are 6 bytes, so the
    // cdsc box states a size of 14.
    const std::string cdsc = PutUint(id, refIdSize) + PutUint(1, 2) + PutUint(primary, refIdSize);
    newIref = FullBox("iref", refVersion, refs + PutBe32(static_cast<std::uint32_t>(8 + cdsc.size())) + "cdsc" + cdsc);
  }

  std::string content;
  // Children keep their order. Comparing addresses replaces just the boxes that Find returned; the
  // rest are copied, an open last one with its size filled in so that an iref can follow it.
  for (const auto& child : children) {
    if (&child == iloc) content += newIloc;
    else if (&child == iinf) content += newIinf;
    else if (&child == iref) content += newIref;
    else content += ChildBytes(meta, child);
  }
  if (!iref) content += newIref;
  if (content.size() + 12 > 0xFFFFFFFFu) source.Fail("meta box too large");
  // The header is always the 8 byte form, even if the old box had a 64-bit size. The caller gets
  // the change in size by comparing whole boxes, so that difference is included.
  return PutBe32(static_cast<std::uint32_t>(content.size() + 12)) + "meta" + versionAndFlags + content;
}

// Needs the absolute offsets that ReadMetaItems leaves in the extents. They are joined in iloc
// order, and an item without extents gives an empty string.
std::string ReadItem(const ByteSource& source, const XmpItem& item) {
  std::string bytes;
  for (const auto& extent : item.extents) bytes += source.Read(extent.offset, extent.length, "XMP item");
  return bytes;
}

}  // namespace qelmedia::detail
