#include "PacketScan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <xmptoolkit/XMP.h>

namespace qelmedia::detail {
namespace {

constexpr std::string_view kBegin = "<?xpacket begin=";
constexpr std::string_view kEnd = "<?xpacket end=";
constexpr std::string_view kClose = "?>";
// The longest pattern: a chunk's last kLongest - 1 bytes wait for the next.
constexpr std::size_t kLongest = kBegin.size();
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool ParsesAsXmp(std::string_view packet) {
  try {
    SXMPMeta meta;
    meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()), 0);
    return true;
  } catch (const XMP_Error&) {
    return false;
  }
}

// An element without a wrapper: the last close tag, and the last open tag
// before it (no nesting check: the parser judges the text).
struct ElementTracker {
  ElementTracker(std::string_view openTag, std::string_view closeTag) : open(openTag), close(closeTag) {}
  std::string_view open, close;
  bool haveOpen = false;
  std::uint64_t lastOpen = 0;
  std::optional<ByteSpan> last;

  void See(std::string_view at, std::uint64_t position) {
    if (StartsWith(at, open)) {
      haveOpen = true;
      lastOpen = position;
    } else if (StartsWith(at, close)) {
      last.reset();
      if (haveOpen) last = ByteSpan{lastOpen, position + close.size() - lastOpen};
    }
  }
};

// Complete "<?xpacket begin=" ... "<?xpacket end=...?>" spans in file order;
// a begin inside a span means the earlier packet was cut off, so the
// innermost one is taken. Only a begin before the end instruction counts
// (one inside that instruction's text would leave a packet without end).
class Scanner {
 public:
  // Looks at the positions [from, to) of `window`, which starts at file
  // offset `base` and holds at least kLongest - 1 bytes past `to` unless it
  // ends the file.
  void Examine(std::string_view window, std::uint64_t base, std::size_t from, std::size_t to) {
    const char* data = window.data();
    std::size_t i = from;
    while (i < to) {
      const void* found = std::memchr(data + i, '<', to - i);
      const std::size_t lt = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : to;
      if (m_state == kSeekClose) {
        // "?>" starting before the next '<' (a '<' cannot be part of it).
        const std::size_t stop = std::min(lt + 1, window.size());
        const std::size_t close = window.substr(0, stop).find(kClose, i);
        if (close != std::string_view::npos && close < lt) {
          m_wrapped.push_back(ByteSpan{m_lastBegin, base + close + kClose.size() - m_lastBegin});
          if (m_wrapped.size() > kKeptPackets) m_wrapped.pop_front();
          m_state = kSeekBegin;
          i = close + kClose.size();
          continue;
        }
      }
      if (lt >= to) break;
      See(window.substr(lt), base + lt);
      i = lt + 1;
    }
  }

  // In the order ScanForXmpPacket tries them from the back.
  std::vector<ByteSpan> Candidates() const {
    std::vector<ByteSpan> out;
    out.reserve(m_wrapped.size() + 1);
    for (const ElementTracker& element : m_elements)
      if (element.last) {
        out.push_back(*element.last);
        break;
      }
    // One by one: GCC 12's -O3 range insert from a deque trips a false
    // -Wstringop-overflow.
    for (const ByteSpan& wrapped : m_wrapped) out.push_back(wrapped);
    return out;
  }

 private:
  void See(std::string_view at, std::uint64_t position) {
    if (StartsWith(at, kBegin)) {
      if (m_state != kSeekClose) m_lastBegin = position;
      if (m_state == kSeekBegin) m_state = kSeekEnd;
      return;
    }
    if (StartsWith(at, kEnd)) {
      if (m_state == kSeekEnd) m_state = kSeekClose;
      return;
    }
    for (ElementTracker& element : m_elements) element.See(at, position);
  }

  enum State { kSeekBegin, kSeekEnd, kSeekClose };
  State m_state = kSeekBegin;
  std::uint64_t m_lastBegin = 0;
  std::deque<ByteSpan> m_wrapped;
  ElementTracker m_elements[3] = {{"<x:xmpmeta", "</x:xmpmeta>"}, {"<x:xapmeta", "</x:xapmeta>"},
                                  {"<rdf:RDF", "</rdf:RDF>"}};
};

}  // namespace

std::optional<ByteSpan> ScanSourceForPacket(const ByteSource& source, std::size_t chunkBytes) {
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  Scanner scanner;
  // One buffer for the whole scan: the bytes kept from the last chunk, then
  // the next chunk read behind them.
  std::vector<char> buffer(chunkBytes + kLongest);
  std::size_t kept = 0;
  std::uint64_t windowStart = 0, next = 0;
  const std::uint64_t size = source.Size();
  while (true) {
    std::size_t n = 0;
    if (next < size) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, size - next));
      source.ReadInto(next, buffer.data() + kept, n, "data");
      next += n;
    }
    const std::string_view window(buffer.data(), kept + n);
    const bool atEnd = next >= size;
    const std::size_t to =
        atEnd ? window.size() : (window.size() >= kLongest ? window.size() - (kLongest - 1) : 0);
    scanner.Examine(window, windowStart, 0, to);
    if (atEnd) break;
    kept = window.size() - to;
    std::memmove(buffer.data(), buffer.data() + to, kept);
    windowStart += to;
  }
  const std::vector<ByteSpan> candidates = scanner.Candidates();
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    if (it->length <= kMaxPacketBytes && ParsesAsXmp(source.Read(it->offset, it->length, "XMP packet")))
      return *it;
  // Nothing well-formed: the last candidate, so that its fault is reported
  // rather than "no packet".
  if (!candidates.empty()) return candidates.back();
  return std::nullopt;
}

}  // namespace qelmedia::detail
