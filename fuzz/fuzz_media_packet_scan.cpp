// Drives the packet scan of files of no known format, which reads a file a
// chunk at a time, with arbitrary bytes: the first byte chooses a chunk size
// (1-64 bytes). The packet found must be the very one the scan finds over
// the whole bytes in one chunk, and the one the earlier whole-buffer scan
// (kept here as the reference) chose, so that a pattern split across chunks
// is never missed or misplaced.
// fuzz-seeds: xmp
// fuzz-dictionaries: xmp
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

namespace {

bool ParsesAsXmp(std::string_view packet) {
  try {
    SXMPMeta meta;
    meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()), 0);
    return true;
  } catch (const XMP_Error&) {
    return false;
  }
}

std::optional<std::string_view> LastElement(std::string_view bytes, std::string_view open, std::string_view close) {
  std::size_t end = bytes.rfind(close);
  if (end == std::string_view::npos || end < open.size()) return std::nullopt;
  std::size_t begin = bytes.rfind(open, end - open.size());
  if (begin == std::string_view::npos) return std::nullopt;
  return bytes.substr(begin, end + close.size() - begin);
}

std::vector<std::string_view> WrappedPackets(std::string_view bytes) {
  static const std::string_view kBegin = "<?xpacket begin=";
  static const std::string_view kEnd = "<?xpacket end=";
  const std::boyer_moore_horspool_searcher beginSearcher(kBegin.begin(), kBegin.end());
  const std::boyer_moore_horspool_searcher endSearcher(kEnd.begin(), kEnd.end());
  std::vector<std::string_view> found;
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
    found.push_back(candidate.substr(candidate.rfind(kBegin, static_cast<std::size_t>(end - begin))));
    pos = stop;
  }
  return found;
}

// The whole-buffer scan this library had before it read in chunks: the
// reference the chunked scan must agree with.
std::optional<std::string_view> ReferenceScan(std::string_view bytes, std::size_t* wrappedCount) {
  std::vector<std::string_view> candidates = WrappedPackets(bytes);
  *wrappedCount = candidates.size();
  // Without a wrapper: the last x:xmpmeta element, then the last rdf:RDF.
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"<x:xmpmeta", "</x:xmpmeta>"},
                             {"<x:xapmeta", "</x:xapmeta>"},
                             {"<rdf:RDF", "</rdf:RDF>"}})
    if (auto element = LastElement(bytes, open, close)) {
      candidates.insert(candidates.begin(), *element);
      break;
    }
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    if (ParsesAsXmp(*it)) return *it;
  // Nothing well-formed: the last candidate, so that its fault is reported
  // rather than "no packet".
  if (!candidates.empty()) return candidates.back();
  return std::nullopt;
}

bool Same(const std::optional<std::string_view>& a, const std::optional<std::string_view>& b) {
  return a.has_value() == b.has_value() && (!a || (a->data() == b->data() && a->size() == b->size()));
}

[[noreturn]] void Report(const char* what, std::size_t chunk) {
  std::fprintf(stderr, "chunks of %zu bytes: the scan disagrees with %s\n", chunk, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qelmedia::PacketScanLimits limits;
  limits.chunkBytes = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = qelmedia::ScanForXmpPacket(bytes, qelmedia::PacketScanLimits{bytes.size() + 1, bytes.size() + 1});
  const auto chunked = qelmedia::ScanForXmpPacket(bytes, limits);
  if (!Same(whole, chunked)) Report("the scan in one chunk", limits.chunkBytes);
  std::size_t wrapped = 0;
  const auto reference = ReferenceScan(bytes, &wrapped);
  // The scan tries the last 64 wrapped packets only.
  if (wrapped <= 64 && !Same(reference, chunked)) Report("the whole-buffer reference", limits.chunkBytes);
  return 0;
}
