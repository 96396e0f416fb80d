// GIF files: header, logical screen descriptor, global colour table, then
// blocks (extensions 0x21, images 0x2C, each followed by data sub-blocks
// "length bytes" up to a zero length) up to the trailer 0x3B. The XMP is
// the application extension "XMP DataXMP": the packet's bytes stored as they
// are (XMP text has no zero byte), followed by a 258-byte "magic trailer"
// (0x01, 0xFF, 0xFE ... 0x01, 0x00, then the 0x00 that ends the block) that
// brings a reader walking the packet as sub-blocks to the block's end. GIF has no byte offsets, so a write that
// does not fit the old packet drops every XMP extension and puts the new one
// right after the global colour table; image data is only copied.
//
// GIF gives no block lengths: the walk reads every sub-block's length byte,
// in buffered reads.

#include <optional>

#include "Formats.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::string_view kXmpApp = "XMP DataXMP";
constexpr std::size_t kMaxBlocks = 10'000'000;
constexpr std::uint64_t kBuffer = 1 << 16;

std::string MagicTrailer() {
  std::string t(1, '\x01');
  for (int v = 0xFF; v >= 0; --v) t += char(v);
  return t + '\0';
}

// Byte reads through a window of the file.
class Cursor {
 public:
  Cursor(const ByteSource& source, std::uint64_t pos) : m_source(source), m_pos(pos) {}
  std::uint8_t Byte() {
    if (m_pos < m_start || m_pos >= m_start + m_window.size()) {
      m_start = m_pos;
      m_window = m_source.ReadUpTo(m_pos, kBuffer);
      if (m_window.empty()) m_source.Fail("truncated: GIF block at byte " + std::to_string(m_pos) + " runs past the end");
    }
    return std::uint8_t(m_window[static_cast<std::size_t>(m_pos++ - m_start)]);
  }
  void Skip(std::uint64_t n) {
    if (!m_source.Contains(m_pos, n)) m_source.Fail("truncated: GIF data runs past the end of the file");
    m_pos += n;
  }
  // Past data sub-blocks up to and with their zero-length terminator.
  void SkipSubBlocks() {
    for (std::size_t blocks = 0;; ++blocks) {
      if (blocks > kMaxBlocks) m_source.Fail("GIF block with more than ten million sub-blocks");
      const std::uint8_t length = Byte();
      if (length == 0) return;
      Skip(length);
    }
  }
  std::uint64_t Position() const { return m_pos; }

 private:
  const ByteSource& m_source;
  std::uint64_t m_pos;
  std::uint64_t m_start = 0;
  std::string m_window;
};

struct XmpBlock {
  std::uint64_t offset = 0, end = 0;  // the whole extension, introducer to terminator
  std::uint64_t dataOffset = 0;       // of the packet
};

struct Layout {
  std::uint64_t afterColourTable = 0;
  std::vector<XmpBlock> xmp;
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  const std::string screen = source.Read(0, 13, "GIF header");
  const std::uint8_t packed = std::uint8_t(screen[10]);
  std::uint64_t pos = 13;
  if (packed & 0x80) pos += 3ull << ((packed & 7) + 1);
  if (!source.Contains(0, pos)) source.Fail("truncated: GIF colour table runs past the end of the file");
  layout.afterColourTable = pos;
  Cursor cursor(source, pos);
  for (std::size_t blocks = 0;; ++blocks) {
    if (blocks > kMaxBlocks) source.Fail("more than ten million GIF blocks");
    const std::uint64_t start = cursor.Position();
    const std::uint8_t introducer = cursor.Byte();
    if (introducer == 0x3B) break;
    if (introducer == 0x21) {
      const std::uint8_t label = cursor.Byte();
      if (label == 0xFF) {
        const std::uint8_t length = cursor.Byte();
        std::string app;
        for (std::uint8_t i = 0; i < length; ++i) app += char(cursor.Byte());
        const std::uint64_t data = cursor.Position();
        cursor.SkipSubBlocks();
        if (app == kXmpApp) layout.xmp.push_back({start, cursor.Position(), data});
      } else {
        cursor.SkipSubBlocks();
      }
    } else if (introducer == 0x2C) {
      cursor.Skip(8);
      const std::uint8_t imagePacked = cursor.Byte();
      if (imagePacked & 0x80) cursor.Skip(3ull << ((imagePacked & 7) + 1));
      cursor.Byte();  // LZW minimum code size
      cursor.SkipSubBlocks();
    } else {
      source.Fail("bad GIF block introducer at byte " + std::to_string(start));
    }
  }
  return layout;
}

std::string ExtensionFor(std::string_view text) {
  return std::string("\x21\xFF\x0B", 3) + std::string(kXmpApp) + std::string(text) + MagicTrailer();
}

}  // namespace

XmpPacketRead ReadGif(const ByteSource& source) {
  const Layout layout = Survey(source);
  XmpPacketRead result;
  if (layout.xmp.empty()) return result;
  const XmpBlock& block = layout.xmp.front();
  const std::string trailer = MagicTrailer();
  if (block.end - block.dataOffset < trailer.size() ||
      source.Read(block.end - trailer.size(), trailer.size(), "XMP trailer") != trailer)
    source.Fail("GIF XMP extension without its trailer");
  result.packet = source.Read(block.dataOffset, block.end - trailer.size() - block.dataOffset, "XMP packet");
  result.found = true;
  return result;
}

OutputPlan WriteGif(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  const Layout layout = Survey(source);
  const std::string trailer = MagicTrailer();
  OutputPlan plan;
  if (layout.xmp.size() == 1) {
    const XmpBlock& block = layout.xmp.front();
    const std::uint64_t room = block.end - block.dataOffset;
    if (room >= trailer.size() && source.Read(block.end - trailer.size(), trailer.size(), "XMP trailer") == trailer)
      if (auto fitted = PacketOfSize(packet, room - trailer.size())) {
        plan.Copy(0, block.dataOffset);
        plan.Insert(*fitted);
        plan.Copy(block.dataOffset + fitted->size(), source.Size() - block.dataOffset - fitted->size());
        return plan;
      }
  }
  const std::string text = PacketWithPadding(packet, options.padding);
  if (text.find('\0') != std::string::npos) source.Fail("an XMP packet with a zero byte cannot be stored in a GIF");
  std::uint64_t pos = 0;
  plan.Copy(0, layout.afterColourTable);
  plan.Insert(ExtensionFor(text));
  pos = layout.afterColourTable;
  for (const auto& old : layout.xmp) {
    plan.Copy(pos, old.offset - pos);
    pos = old.end;
  }
  plan.Copy(pos, source.Size() - pos);
  return plan;
}

}  // namespace qelmedia::detail
