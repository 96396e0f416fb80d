#include "input/PacketScanner.h"

#include <algorithm>
#include <functional>

namespace qelchrono::tool {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Every position of `needle` in `hay`, searched from the back.
std::size_t FindLast(std::string_view hay, std::string_view needle, std::size_t before) {
  if (before < needle.size()) return std::string_view::npos;
  return hay.rfind(needle, before - needle.size());
}

// The last element <open ...>...</close> of the bytes (no nesting check: the
// parser judges the text).
std::optional<std::string_view> FindLastElement(std::string_view bytes, std::string_view open,
                                                std::string_view close) {
  std::size_t end = bytes.rfind(close);
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t begin = FindLast(bytes, open, end);
  if (begin == std::string_view::npos) return std::nullopt;
  return bytes.substr(begin, end + close.size() - begin);
}

}  // namespace

bool LooksLikeXmpDocument(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  bytes = SkipSpace(bytes);
  if (StartsWith(bytes, "<?xml ") || StartsWith(bytes, "<?xml\t") || StartsWith(bytes, "<?xml\n")) {
    std::size_t end = bytes.find("?>");
    if (end == std::string_view::npos) return false;
    bytes = SkipSpace(bytes.substr(end + 2));
  }
  return StartsWith(bytes, "<?xpacket begin=") || StartsWith(bytes, "<x:xmpmeta") ||
         StartsWith(bytes, "<x:xapmeta") || StartsWith(bytes, "<rdf:RDF");
}

std::optional<std::string_view> FindEmbeddedPacket(std::string_view bytes) {
  static const std::string_view kBegin = "<?xpacket begin=";
  static const std::string_view kEnd = "<?xpacket end=";
  const std::boyer_moore_horspool_searcher beginSearcher(kBegin.begin(), kBegin.end());
  const std::boyer_moore_horspool_searcher endSearcher(kEnd.begin(), kEnd.end());

  std::optional<std::string_view> found;
  auto pos = bytes.begin();
  while (true) {
    auto begin = std::search(pos, bytes.end(), beginSearcher);
    if (begin == bytes.end()) break;
    auto end = std::search(begin + kBegin.size(), bytes.end(), endSearcher);
    if (end == bytes.end()) break;
    std::string_view rest(&*end, static_cast<std::size_t>(bytes.end() - end));
    std::size_t close = rest.find("?>");
    if (close == std::string_view::npos) break;
    auto stop = end + static_cast<std::ptrdiff_t>(close + 2);
    // A second "begin" before this end means the first packet was cut off:
    // keep the innermost complete one. Only a "begin" before the end
    // instruction counts: one inside that instruction's text (before its
    // "?>") would leave a packet without an end.
    std::string_view candidate(&*begin, static_cast<std::size_t>(stop - begin));
    std::size_t inner = candidate.rfind(kBegin, static_cast<std::size_t>(end - begin));
    found = candidate.substr(inner);
    pos = stop;
  }
  if (found) return found;
  if (auto meta = FindLastElement(bytes, "<x:xmpmeta", "</x:xmpmeta>")) return meta;
  if (auto meta = FindLastElement(bytes, "<x:xapmeta", "</x:xapmeta>")) return meta;
  return FindLastElement(bytes, "<rdf:RDF", "</rdf:RDF>");
}

}  // namespace qelchrono::tool
