#include "IsoItems.h"

#include <string>
#include <string_view>

namespace qelmedia::detail {
namespace {

// A meta box holds item descriptions, not media: one larger than this is
// refused rather than read into memory.
constexpr std::uint64_t kMaxMetaBytes = std::uint64_t{64} << 20;
constexpr std::string_view kXmpMime = "application/rdf+xml";

struct Child {
  std::string type;
  std::size_t content = 0, end = 0;  // in the meta buffer
};

// Reads fields of a box's content, refusing to read past its end.
class Fields {
 public:
  Fields(const ByteSource& source, std::string_view bytes, std::size_t at, std::size_t end, const char* box)
      : m_source(source), m_bytes(bytes), m_at(at), m_end(end), m_box(box) {}
  std::uint64_t Uint(unsigned width) {
    Need(width);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | std::uint8_t(m_bytes[m_at + i]);
    m_at += width;
    return v;
  }
  std::string_view Text() {  // up to a NUL, or to the end of the box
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
    if (m_end - m_at < n) m_source.Fail(std::string("truncated '") + m_box + "' box in the meta box");
  }
  const ByteSource& m_source;
  std::string_view m_bytes;
  std::size_t m_at, m_end;
  const char* m_box;
};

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
    if (size < header || size > end - pos) source.Fail("a box in the meta box runs past its end");
    children.push_back({std::string(bytes.substr(pos + 4, 4)), pos + header, pos + static_cast<std::size_t>(size)});
    pos += static_cast<std::size_t>(size);
  }
  return children;
}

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
    if (!e.AtEnd() && !e.Text().empty()) source.Fail("the XMP item is content-encoded (not supported)");
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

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
  const unsigned version = static_cast<unsigned>(f.Uint(1));
  f.Uint(3);
  if (version > 2) source.Fail("iloc box of unknown version " + std::to_string(version));
  const unsigned sizes = static_cast<unsigned>(f.Uint(2));
  const unsigned offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
  const unsigned indexSize = version >= 1 ? sizes & 15 : 0;
  for (unsigned width : {offsetSize, lengthSize, baseSize, indexSize})
    if (width != 0 && width != 4 && width != 8) source.Fail("iloc box with a field width of " + std::to_string(width));
  const std::uint64_t count = f.Uint(version < 2 ? 2 : 4);
  const Child* idat = Find(children, "idat");
  std::optional<XmpItem>& found = result.xmp;
  for (std::uint64_t i = 0; i < count; ++i) {
    XmpItem item;
    item.id = static_cast<std::uint32_t>(f.Uint(version < 2 ? 2 : 4));
    unsigned method = 0;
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
      extent.offsetFieldAt = contentBegin + f.Position();
      extent.offset = f.Uint(offsetSize);
      extent.lengthFieldAt = contentBegin + f.Position();
      extent.length = f.Uint(lengthSize);
      item.extents.push_back(extent);
      if (method == 0 && extent.offset <= ~std::uint64_t{0} - item.baseOffset)
        result.pinned.emplace_back(item.baseOffset + extent.offset, extent.length);
    }
    if (ids.empty() || item.id != ids.front() || found) continue;
    if (method > 1) source.Fail("the XMP item is built from other items (not supported)");
    std::uint64_t base = item.baseOffset, limit = source.Size();
    if (item.inIdat) {
      if (!idat) source.Fail("the XMP item lies in an idat box the meta box does not have");
      base += contentBegin + idat->content;
      limit = contentBegin + idat->end;
    }
    for (auto& extent : item.extents) {
      if (lengthSize == 0) source.Fail("the XMP item's extent has no length");
      if (extent.offset > ~std::uint64_t{0} - base) source.Fail("the XMP item's offset overflows");
      extent.offset += base;
      if (extent.offset > limit || extent.length > limit - extent.offset)
        source.Fail("the XMP item lies outside the file");
    }
    found = std::move(item);
  }
  if (!ids.empty() && !found) source.Fail("the XMP item has no location in the iloc box");
  return result;
}

std::string ReadItem(const ByteSource& source, const XmpItem& item) {
  std::string bytes;
  for (const auto& extent : item.extents) bytes += source.Read(extent.offset, extent.length, "XMP item");
  return bytes;
}

}  // namespace qelmedia::detail
