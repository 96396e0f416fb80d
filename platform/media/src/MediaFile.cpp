#include "qelmedia/MediaFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <xmptoolkit/XMP.h>

#include "ByteSource.h"
#include "ChapterFormats.h"
#include "Formats.h"
#include "qelmedia/AtomicFile.h"

namespace qelmedia {
namespace {

using detail::ByteSource;

constexpr std::uint64_t kMaxSidecarBytes = std::uint64_t{1} << 30;
constexpr std::size_t kHeadBytes = 512;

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// After an optional UTF-8 byte order mark, white space and an "<?xml ...?>"
// declaration, an xpacket wrapper, x:xmpmeta, x:xapmeta or rdf:RDF.
bool LooksLikeXmpText(std::string_view bytes) {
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

// The last element <open ...>...</close> of the bytes (no nesting check: the
// parser judges the text).
std::optional<std::string_view> LastElement(std::string_view bytes, std::string_view open, std::string_view close) {
  std::size_t end = bytes.rfind(close);
  if (end == std::string_view::npos || end < open.size()) return std::nullopt;
  std::size_t begin = bytes.rfind(open, end - open.size());
  if (begin == std::string_view::npos) return std::nullopt;
  return bytes.substr(begin, end + close.size() - begin);
}

// An MPEG audio frame header (layer I-III, valid bitrate and sample rate);
// ADTS AAC (layer 0) is not MP3.
bool IsMpegAudioFrame(std::string_view b) {
  if (b.size() < 4) return false;
  auto byte1 = std::uint8_t(b[1]), byte2 = std::uint8_t(b[2]);
  return std::uint8_t(b[0]) == 0xFF && (byte1 & 0xE0) == 0xE0 && (byte1 & 0x06) != 0 && (byte1 & 0x18) != 0x08 &&
         (byte2 & 0xF0) != 0xF0 && (byte2 & 0x0C) != 0x0C;
}

bool IsQuickTimeAtomType(std::string_view type) {
  static const char* const kTypes[] = {"moov", "mdat", "wide", "free", "skip", "pnot"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == t; });
}

// Complete "<?xpacket begin=" ... "<?xpacket end=...?>" spans, in file order;
// a begin inside a span means the earlier packet was cut off, so the
// innermost one is taken.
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

XmpPacketRead ScanRead(std::string_view bytes) {
  XmpPacketRead result;
  if (auto packet = ScanForXmpPacket(bytes)) {
    result.packet.assign(packet->data(), packet->size());
    result.found = true;
  }
  return result;
}

// A read-only mapping of a file of a format without a handler, for the
// packet scan.
class MappedFile {
 public:
  explicit MappedFile(const ByteSource& source, int fd) : m_size(static_cast<std::size_t>(source.Size())) {
    if (m_size == 0) return;
    void* mapped = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) source.Fail(std::string("cannot read: ") + std::strerror(errno));
    m_data = static_cast<const char*>(mapped);
  }
  ~MappedFile() {
    if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view Bytes() const { return m_data ? std::string_view(m_data, m_size) : std::string_view(); }

 private:
  const char* m_data = nullptr;
  std::size_t m_size = 0;
};

XmpPacketRead ReadKnown(const ByteSource& source, MediaFormat format) {
  XmpPacketRead result;
  switch (format) {
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: result = detail::ReadIsoMedia(source); break;
    case MediaFormat::kRiff: result = detail::ReadRiff(source); break;
    case MediaFormat::kMp3: result = detail::ReadMp3(source); break;
    case MediaFormat::kJpeg: result = detail::ReadJpeg(source); break;
    case MediaFormat::kPng: result = detail::ReadPng(source); break;
    case MediaFormat::kXmpSidecar:
      if (source.Size() > kMaxSidecarBytes) source.Fail("XMP document is larger than 1 GiB");
      result.packet = source.Read(0, source.Size(), "XMP document");
      result.found = true;
      break;
    case MediaFormat::kUnknown: break;
  }
  result.format = format;
  return result;
}

detail::OutputPlan PlanXmpWrite(const ByteSource& source, MediaFormat format, std::string_view packet,
                                const WriteOptions& options) {
  switch (format) {
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: return detail::WriteIsoMedia(source, packet, options);
    case MediaFormat::kRiff: return detail::WriteRiff(source, packet, options);
    case MediaFormat::kMp3: return detail::WriteMp3(source, packet, options);
    case MediaFormat::kJpeg: return detail::WriteJpeg(source, packet, options);
    case MediaFormat::kPng: return detail::WritePng(source, packet, options);
    default: break;
  }
  source.Fail(std::string("cannot write XMP into a file of this format (") + FormatName(format) + ")");
}

// With new chapters, an MP4/MOV gets its chapter track first and the XMP is
// written into that result (Chapters.cpp); MP3 writes both in one tag.
detail::OutputPlan PlanWrite(const ByteSource& source, MediaFormat format, std::string_view packet,
                             const WriteOptions& options) {
  if (!options.chapters) return PlanXmpWrite(source, format, packet, options);
  return detail::PlanWriteWithChapters(source, format, options, [&](const ByteSource& input) {
    return PlanXmpWrite(input, format, packet, options);
  });
}

std::string LowerExtension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

const char* FormatName(MediaFormat format) {
  switch (format) {
    case MediaFormat::kUnknown: return "unknown";
    case MediaFormat::kXmpSidecar: return "xmp";
    case MediaFormat::kIsoMedia: return "mp4";
    case MediaFormat::kQuickTime: return "mov";
    case MediaFormat::kRiff: return "riff";
    case MediaFormat::kMp3: return "mp3";
    case MediaFormat::kJpeg: return "jpeg";
    case MediaFormat::kPng: return "png";
  }
  return "unknown";
}

MediaFormat DetectFormat(std::string_view head) {
  if (StartsWith(head, "\xFF\xD8\xFF")) return MediaFormat::kJpeg;
  if (StartsWith(head, "\x89PNG\r\n\x1A\n")) return MediaFormat::kPng;
  if (head.size() >= 12 && (StartsWith(head, "RIFF") || StartsWith(head, "RF64") || StartsWith(head, "BW64"))) {
    std::string_view form = head.substr(8, 4);
    if (form == "WAVE" || form == "AVI ") return MediaFormat::kRiff;
  }
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp")
    return head.substr(8, 4) == "qt  " ? MediaFormat::kQuickTime : MediaFormat::kIsoMedia;
  if (head.size() >= 8 && IsQuickTimeAtomType(head.substr(4, 4)) &&
      (detail::Be32(head) >= 8 || detail::Be32(head) == 1))
    return MediaFormat::kQuickTime;
  if (head.size() >= 10 && StartsWith(head, "ID3") && head[3] >= 2 && head[3] <= 4) return MediaFormat::kMp3;
  if (IsMpegAudioFrame(head)) return MediaFormat::kMp3;
  if (LooksLikeXmpText(head)) return MediaFormat::kXmpSidecar;
  return MediaFormat::kUnknown;
}

MediaFormat FormatForExtension(std::string_view path) {
  const std::string ext = LowerExtension(path);
  if (ext == "mp4" || ext == "m4v" || ext == "m4a" || ext == "m4b" || ext == "3gp" || ext == "3g2") return MediaFormat::kIsoMedia;
  if (ext == "mov" || ext == "qt") return MediaFormat::kQuickTime;
  if (ext == "wav" || ext == "avi") return MediaFormat::kRiff;
  if (ext == "mp3") return MediaFormat::kMp3;
  if (ext == "jpg" || ext == "jpeg") return MediaFormat::kJpeg;
  if (ext == "png") return MediaFormat::kPng;
  if (ext == "xmp") return MediaFormat::kXmpSidecar;
  return MediaFormat::kUnknown;
}

bool SameFormatFamily(MediaFormat a, MediaFormat b) {
  auto family = [](MediaFormat f) { return f == MediaFormat::kQuickTime ? MediaFormat::kIsoMedia : f; };
  return family(a) == family(b);
}

bool CanWrite(MediaFormat format) {
  return format != MediaFormat::kUnknown && format != MediaFormat::kXmpSidecar;
}

std::optional<std::string_view> ScanForXmpPacket(std::string_view bytes) {
  std::vector<std::string_view> candidates = WrappedPackets(bytes);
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

XmpPacketRead ReadXmpPacket(const std::string& path) {
  detail::FileSource source(path);
  MediaFormat format = DetectFormat(source.ReadUpTo(0, kHeadBytes));
  if (format != MediaFormat::kUnknown) return ReadKnown(source, format);
  MappedFile mapped(source, source.Descriptor());
  return ScanRead(mapped.Bytes());
}

XmpPacketRead ReadXmpPacketFromBytes(std::string_view bytes, const std::string& name) {
  detail::MemorySource source(bytes, name);
  MediaFormat format = DetectFormat(bytes.substr(0, kHeadBytes));
  if (format != MediaFormat::kUnknown) return ReadKnown(source, format);
  return ScanRead(bytes);
}

void WriteXmpPacket(const std::string& path, std::string_view packet, const std::string& outPath,
                    const WriteOptions& options) {
  detail::FileSource source(path);
  MediaFormat format = DetectFormat(source.ReadUpTo(0, kHeadBytes));
  detail::OutputPlan plan = PlanWrite(source, format, packet, options);
  if (IsSameFile(path, outPath) && plan.FitsInPlace(source)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw MediaError("cannot write " + outPath + ": open: " + std::strerror(errno));
    try {
      plan.WriteInPlace(fd, outPath);
      if (::fsync(fd) != 0) throw MediaError("cannot write " + outPath + ": fsync: " + std::strerror(errno));
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) throw MediaError("cannot write " + outPath + ": close: " + std::strerror(errno));
    return;
  }
  WriteFileAtomically(outPath, [&](int fd) { plan.WriteTo(fd, source, outPath); });
}

std::string ReplaceXmpPacketInBytes(std::string_view bytes, std::string_view packet, const WriteOptions& options) {
  detail::MemorySource source(bytes, "<memory>");
  MediaFormat format = DetectFormat(bytes.substr(0, kHeadBytes));
  return PlanWrite(source, format, packet, options).Build(source);
}

}  // namespace qelmedia
