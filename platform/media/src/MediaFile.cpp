/*
 * Finds, reads and writes the XMP packet of a media file, choosing the handler by the file's first
 * bytes and not by its extension. Reading passes a recognised format to its own reader, and
 * searches the raw bytes for a packet only when the format is unknown. Writing first builds an
 * output plan from the source, then patches the existing file, saves a whole file or builds a
 * string from that plan. The path and in-memory entry points share the same detection, reading and
 * planning code. Separate helpers turn formats, foreign signatures and extensions into names for
 * messages.
 */
#include "qelmedia/MediaFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ByteSource.h"
#include "ChapterFormats.h"
#include "Formats.h"
#include "Destination.h"
#include "PacketScan.h"
#include "qelmedia/InputFile.h"
#include "qelmedia/AtomicFile.h"

namespace qelmedia {
namespace {

using detail::ByteSource;

constexpr std::size_t kHeadBytes = 512;

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and needs
// no size check. An empty prefix matches everything.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// After an optional UTF-8 byte order mark, white space and an "<?xml ...?>"
// declaration, an xpacket wrapper, x:xmpmeta, x:xapmeta or rdf:RDF.
bool LooksLikeXmpText(std::string_view bytes) {
  // The mark has to go first, because SkipSpace does not count its bytes as white space.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  bytes = SkipSpace(bytes);
  // The character after "<?xml" is part of the test, so that another instruction such as
  // "<?xml-stylesheet" is not taken for the declaration.
  if (StartsWith(bytes, "<?xml ") || StartsWith(bytes, "<?xml\t") || StartsWith(bytes, "<?xml\n")) {
    std::size_t end = bytes.find("?>");
    // Callers here pass at most the first kHeadBytes, so a declaration that does not close within
    // them makes the text unrecognised.
    if (end == std::string_view::npos) return false;
    bytes = SkipSpace(bytes.substr(end + 2));
  }
  return StartsWith(bytes, "<?xpacket begin=") || StartsWith(bytes, "<x:xmpmeta") ||
         StartsWith(bytes, "<x:xapmeta") || StartsWith(bytes, "<rdf:RDF");
}

// An MPEG audio frame header (layer I-III, valid bitrate and sample rate);
// ADTS AAC (layer 0) is not MP3.
bool IsMpegAudioFrame(std::string_view b) {
  if (b.size() < 4) return false;
  auto byte1 = std::uint8_t(b[1]), byte2 = std::uint8_t(b[2]);
  // The first 11 bits are the sync. The bytes FF FB 90 pass: FB has layer bits 01 and version bits
  // 11, and 90 has bitrate index 9 and sample rate index 0. FF F1, an ADTS start, fails because
  // its layer bits are 00. Version bits 01, bitrate index 15 and sample rate index 3 are reserved
  // values and are refused too.
  return std::uint8_t(b[0]) == 0xFF && (byte1 & 0xE0) == 0xE0 && (byte1 & 0x06) != 0 && (byte1 & 0x18) != 0x08 &&
         (byte2 & 0xF0) != 0xF0 && (byte2 & 0x0C) != 0x0C;
}

// Serves files that open directly with an atom and have no "ftyp" in front; DetectFormat adds a
// check of the atom's size, as four letters alone are weak evidence.
bool IsQuickTimeAtomType(std::string_view type) {
  static const char* const kTypes[] = {"moov", "mdat", "wide", "free", "skip", "pnot"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == t; });
}

// The scan yields only an offset and length, and the packet is then read from that span. With no
// span, found is left as constructed, and format is not set here in either case.
XmpPacketRead ScanRead(const ByteSource& source, const PacketScanLimits& limits) {
  XmpPacketRead result;
  if (auto span = detail::ScanSourceForPacket(source, limits.chunkBytes)) {
    result.packet = source.Read(span->offset, span->length, "XMP packet");
    result.found = true;
  }
  return result;
}

// Each reader decides for itself whether a packet was found. The format is stamped on afterwards,
// so a caller learns it even when the file holds no XMP.
XmpPacketRead ReadKnown(const ByteSource& source, MediaFormat format) {
  XmpPacketRead result;
  switch (format) {
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: result = detail::ReadIsoMedia(source); break;
    case MediaFormat::kRiff: result = detail::ReadRiff(source); break;
    case MediaFormat::kMp3: result = detail::ReadMp3(source); break;
    case MediaFormat::kJpeg: result = detail::ReadJpeg(source); break;
    case MediaFormat::kPng: result = detail::ReadPng(source); break;
    case MediaFormat::kAiff: result = detail::ReadAiff(source); break;
    case MediaFormat::kWebP: result = detail::ReadWebP(source); break;
    case MediaFormat::kTiff: result = detail::ReadTiff(source); break;
    case MediaFormat::kGif: result = detail::ReadGif(source); break;
    case MediaFormat::kMatroska: result = detail::ReadMatroska(source); break;
    case MediaFormat::kXmpSidecar:
      // Here the whole file is the packet, so its size is checked before the read that would load
      // it into memory.
      if (source.Size() > detail::kMaxPacketBytes) source.Fail("XMP document is larger than 1 GiB");
      result.packet = source.Read(0, source.Size(), "XMP document");
      result.found = true;
      break;
    case MediaFormat::kUnknown: break;
  }
  result.format = format;
  return result;
}

// The cases must agree with CanWrite: a format added to one needs adding to the other, or callers
// are told the wrong thing.
detail::OutputPlan PlanXmpWrite(const ByteSource& source, MediaFormat format, std::string_view packet,
                                const WriteOptions& options) {
  switch (format) {
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: return detail::WriteIsoMedia(source, packet, options);
    case MediaFormat::kRiff: return detail::WriteRiff(source, packet, options);
    case MediaFormat::kMp3: return detail::WriteMp3(source, packet, options);
    case MediaFormat::kJpeg: return detail::WriteJpeg(source, packet, options);
    case MediaFormat::kPng: return detail::WritePng(source, packet, options);
    case MediaFormat::kAiff: return detail::WriteAiff(source, packet, options);
    case MediaFormat::kWebP: return detail::WriteWebP(source, packet, options);
    case MediaFormat::kTiff: return detail::WriteTiff(source, packet, options);
    case MediaFormat::kGif: return detail::WriteGif(source, packet, options);
    default: break;
  }
  // Fail does not return, which is why no value follows it. Unknown files, sidecars and Matroska
  // end up here.
  source.Fail(std::string("cannot write XMP into a file of this format (") + FormatName(format) + ")");
}

// With new chapters, an MP4/MOV gets its chapter track first and the XMP is
// written into that result (Chapters.cpp); MP3 writes both in one tag.
detail::OutputPlan PlanWrite(const ByteSource& source, MediaFormat format, std::string_view packet,
                             const WriteOptions& options) {
  if (!options.chapters) return PlanXmpWrite(source, format, packet, options);
  // The XMP step is a callback taking its own source, because the bytes it must plan against may
  // be the result of the chapter step and not the original file.
  return detail::PlanWriteWithChapters(source, format, options, [&](const ByteSource& input) {
    return PlanXmpWrite(input, format, packet, options);
  });
}

// Looks only at the last path component, so "v1.2/clip" has no extension. A leading dot does not
// count either: ".mp3" gives an empty string, while "a/Clip.MP4" gives "mp4". Only ASCII letters
// are lowered, whatever the locale.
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

// One short name per enum value, so "mp4" also stands for HEIF and "riff" for both WAV and AVI.
// The switch has no default, which lets a compiler warn when a new format is missing; the last
// return covers values outside the enum.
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
    case MediaFormat::kAiff: return "aiff";
    case MediaFormat::kWebP: return "webp";
    case MediaFormat::kTiff: return "tiff";
    case MediaFormat::kGif: return "gif";
    case MediaFormat::kMatroska: return "mkv";
  }
  return "unknown";
}

// The first matching test wins, and a head too short for a signature just fails that test. The
// fixed signatures come before the MPEG frame test, which checks only a few bits, and the XMP text
// test comes last.
MediaFormat DetectFormat(std::string_view head) {
  if (StartsWith(head, "\xFF\xD8\xFF")) return MediaFormat::kJpeg;
  if (StartsWith(head, "\x89PNG\r\n\x1A\n")) return MediaFormat::kPng;
  // Bytes 4 to 7 hold the size and are passed over; the form type at offset 8 decides. A RIFF file
  // of another form falls through, to be matched as WebP below or to stay unknown.
  if (head.size() >= 12 && (StartsWith(head, "RIFF") || StartsWith(head, "RF64") || StartsWith(head, "BW64"))) {
    std::string_view form = head.substr(8, 4);
    if (form == "WAVE" || form == "AVI ") return MediaFormat::kRiff;
  }
  if (head.size() >= 12 && StartsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return MediaFormat::kWebP;
  if (head.size() >= 12 && StartsWith(head, "FORM") && (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC"))
    return MediaFormat::kAiff;
  // The lengths are explicit because the signatures contain a zero byte, at which a plain literal
  // would end. The "*" is 42 for classic TIFF and the "+" is 43 for BigTIFF, in either byte order.
  if (head.size() >= 8 && (StartsWith(head, std::string_view("II*\0", 4)) || StartsWith(head, std::string_view("MM\0*", 4)) ||
                           StartsWith(head, std::string_view("II+\0", 4)) || StartsWith(head, std::string_view("MM\0+", 4))))
    return MediaFormat::kTiff;
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return MediaFormat::kGif;
  if (StartsWith(head, "\x1A\x45\xDF\xA3")) return MediaFormat::kMatroska;
  // Offset 8 is the major brand: "qt  " means QuickTime, and other brands count as ISO media,
  // still images included.
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp")
    return head.substr(8, 4) == "qt  " ? MediaFormat::kQuickTime : MediaFormat::kIsoMedia;
  // An atom size counts its own 8-byte header, so smaller values are implausible, except 1, which
  // announces a 64-bit size after the type.
  if (head.size() >= 8 && IsQuickTimeAtomType(head.substr(4, 4)) &&
      (detail::Be32(head) >= 8 || detail::Be32(head) == 1))
    return MediaFormat::kQuickTime;
  // A tagged MP3 starts with its ID3v2 tag and not with a frame, so the tag is accepted on its
  // own; byte 3 is the tag's major version.
  if (head.size() >= 10 && StartsWith(head, "ID3") && head[3] >= 2 && head[3] <= 4) return MediaFormat::kMp3;
  if (IsMpegAudioFrame(head)) return MediaFormat::kMp3;
  if (LooksLikeXmpText(head)) return MediaFormat::kXmpSidecar;
  return MediaFormat::kUnknown;
}

// Judges by name alone and opens nothing, so the answer can differ from what DetectFormat says of
// the content. A path without an extension gives kUnknown.
MediaFormat FormatForExtension(std::string_view path) {
  const std::string ext = LowerExtension(path);
  if (ext == "mp4" || ext == "m4v" || ext == "m4a" || ext == "m4b" || ext == "3gp" || ext == "3g2" || ext == "heic" ||
      ext == "heif" || ext == "avif")
    return MediaFormat::kIsoMedia;
  if (ext == "aif" || ext == "aiff" || ext == "aifc") return MediaFormat::kAiff;
  if (ext == "webp") return MediaFormat::kWebP;
  if (ext == "tif" || ext == "tiff" || ext == "dng") return MediaFormat::kTiff;
  if (ext == "gif") return MediaFormat::kGif;
  if (ext == "mkv" || ext == "mka" || ext == "mk3d" || ext == "webm") return MediaFormat::kMatroska;
  if (ext == "mov" || ext == "qt") return MediaFormat::kQuickTime;
  if (ext == "wav" || ext == "avi") return MediaFormat::kRiff;
  if (ext == "mp3") return MediaFormat::kMp3;
  if (ext == "jpg" || ext == "jpeg") return MediaFormat::kJpeg;
  if (ext == "png") return MediaFormat::kPng;
  if (ext == "xmp") return MediaFormat::kXmpSidecar;
  return MediaFormat::kUnknown;
}

// The phrases carry their article so that they fit into a sentence. RIFF names both kinds because
// the enum value does not tell WAV from AVI.
std::string DescribeFormat(MediaFormat format) {
  switch (format) {
    case MediaFormat::kUnknown: return "a file of unknown format";
    case MediaFormat::kXmpSidecar: return "an XMP sidecar";
    case MediaFormat::kIsoMedia: return "an MP4 file";
    case MediaFormat::kQuickTime: return "a MOV file";
    case MediaFormat::kRiff: return "a WAV or AVI file";
    case MediaFormat::kMp3: return "an MP3 file";
    case MediaFormat::kJpeg: return "a JPEG file";
    case MediaFormat::kPng: return "a PNG file";
    case MediaFormat::kAiff: return "an AIFF file";
    case MediaFormat::kWebP: return "a WebP file";
    case MediaFormat::kTiff: return "a TIFF file";
    case MediaFormat::kGif: return "a GIF file";
    case MediaFormat::kMatroska: return "a Matroska or WebM file";
  }
  return "a file of unknown format";
}

// Returns an empty string when no signature matches, so callers can tell "not recognised" from a
// description.
std::string DescribeOtherMedia(std::string_view head) {
  if (StartsWith(head, "\x1A\x45\xDF\xA3")) return "a Matroska or WebM file";
  if (StartsWith(head, "OggS")) return "an Ogg file";
  if (StartsWith(head, "fLaC")) return "a FLAC file";
  if (head.size() >= 12 && StartsWith(head, "FORM") && (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC"))
    return "an AIFF file";
  if (head.size() >= 12 && StartsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return "a WebP file";
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return "a GIF file";
  if (StartsWith(head, std::string_view("II*\0", 4)) || StartsWith(head, std::string_view("MM\0*", 4)))
    return "a TIFF file";
  if (StartsWith(head, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return "an ASF (Windows Media) file";
  if (StartsWith(head, "FLV\x01")) return "an FLV file";
  if (StartsWith(head, std::string_view("\x06\x0E\x2B\x34\x02\x05\x01\x01", 8))) return "an MXF file";
  // Without the explicit length this literal would be an empty prefix, which StartsWith accepts
  // for every file.
  if (StartsWith(head, std::string_view("\0\0\x01\xBA", 4))) return "an MPEG program stream";
  // Transport packets are 188 bytes long and start with 0x47. That byte is also the letter G, so
  // three packet starts in a row are required, which takes at least 377 bytes.
  if (head.size() > 376 && head[0] == 0x47 && head[188] == 0x47 && head[376] == 0x47) return "an MPEG transport stream";
  return "";
}

std::string DescribeOtherMediaExtension(std::string_view path) {
  static const std::pair<const char*, const char*> kKinds[] = {
      {"mkv", "a Matroska file"}, {"mka", "a Matroska file"}, {"mk3d", "a Matroska file"},
      {"webm", "a WebM file"},     {"ogg", "an Ogg file"},       {"oga", "an Ogg file"},
      {"ogv", "an Ogg file"},      {"opus", "an Ogg file"},      {"flac", "a FLAC file"},
      {"aif", "an AIFF file"},     {"aiff", "an AIFF file"},     {"aifc", "an AIFF file"},
      {"webp", "a WebP file"},     {"gif", "a GIF file"},        {"tif", "a TIFF file"},
      {"tiff", "a TIFF file"},     {"heic", "a HEIF file"},      {"heif", "a HEIF file"},
      {"avif", "an AVIF file"},    {"asf", "an ASF file"},       {"wmv", "a Windows Media file"},
      {"wma", "a Windows Media file"}, {"flv", "an FLV file"},   {"mxf", "an MXF file"},
      {"ts", "an MPEG transport stream"}, {"m2ts", "an MPEG transport stream"},
      {"mts", "an MPEG transport stream"}, {"mpg", "an MPEG program stream"},
      {"mpeg", "an MPEG program stream"}, {"vob", "an MPEG program stream"},
      {"aac", "an AAC file"},      {"ac3", "an AC-3 file"},
  };
  // The table is in lower case and without dots, the form LowerExtension returns; a new entry must
  // follow it to be found.
  const std::string ext = LowerExtension(path);
  for (const auto& [extension, kind] : kKinds)
    if (ext == extension) return kind;
  return "";
}

// Maps QuickTime onto ISO media before comparing, so MOV and MP4 match each other while other
// formats match only themselves.
bool SameFormatFamily(MediaFormat a, MediaFormat b) {
  auto family = [](MediaFormat f) { return f == MediaFormat::kQuickTime ? MediaFormat::kIsoMedia : f; };
  return family(a) == family(b);
}

bool CanWrite(MediaFormat format) {
  return format != MediaFormat::kUnknown && format != MediaFormat::kXmpSidecar && format != MediaFormat::kMatroska;
}

// The result is a view into the caller's bytes and not a copy, so it is valid only as long as that
// buffer is.
std::optional<std::string_view> ScanForXmpPacket(std::string_view bytes, const PacketScanLimits& limits) {
  detail::MemorySource source(bytes, "<memory>");
  auto span = detail::ScanSourceForPacket(source, limits.chunkBytes);
  if (!span) return std::nullopt;
  return bytes.substr(static_cast<std::size_t>(span->offset), static_cast<std::size_t>(span->length));
}

std::optional<std::string_view> ScanForXmpPacket(std::string_view bytes) { return ScanForXmpPacket(bytes, {}); }

XmpPacketRead ReadXmpPacket(const std::string& path) { return ReadXmpPacket(path, PacketScanLimits{}); }

XmpPacketRead ReadXmpPacket(const std::string& path, const PacketScanLimits& limits) {
  detail::FileSource source(path);
  MediaFormat format = DetectFormat(source.ReadUpTo(0, kHeadBytes));
  if (format != MediaFormat::kUnknown) return ReadKnown(source, format);
  // The size limit applies only to the search of unknown files, and is checked before it starts;
  // recognised formats go to their reader whatever their size.
  if (source.Size() > limits.maxFileBytes)
    source.Fail("no known format, and larger than " + DescribeByteCount(limits.maxFileBytes) +
                ": not scanned for an XMP packet");
  return ScanRead(source, limits);
}

// Bytes already in memory are scanned without the file size limit; name serves as the source's
// name.
XmpPacketRead ReadXmpPacketFromBytes(std::string_view bytes, const std::string& name) {
  detail::MemorySource source(bytes, name);
  MediaFormat format = DetectFormat(bytes.substr(0, kHeadBytes));
  if (format != MediaFormat::kUnknown) return ReadKnown(source, format);
  return ScanRead(source, PacketScanLimits{});
}

// Drops the WriteResult; failures still reach the caller as exceptions.
void WriteXmpPacket(const std::string& path, std::string_view packet, const std::string& outPath,
                    const WriteOptions& options) {
  SaveXmpPacket(path, packet, outPath, options);
}

// The plan is complete before the output is opened, so a format that cannot be written or a
// failure in planning leaves outPath untouched.
WriteResult SaveXmpPacket(const std::string& path, std::string_view packet, const std::string& outPath,
                          const WriteOptions& options) {
  detail::FileSource source(path);
  MediaFormat format = DetectFormat(source.ReadUpTo(0, kHeadBytes));
  detail::OutputPlan plan = PlanWrite(source, format, packet, options);
  // Patching needs both conditions: the output must be the input file itself, and the plan must
  // fit in it. Otherwise the output is written whole through SaveFile.
  if (IsSameFile(path, outPath) && plan.FitsInPlace(source)) {
    int fd = detail::OpenExistingForPatch(outPath);
    try {
      plan.WriteInPlace(fd, outPath);
      // fsync brings out write errors the system had deferred, so that success is not reported
      // before the data is flushed.
      if (::fsync(fd) != 0) throw MediaError("cannot write " + outPath + ": fsync: " + std::strerror(errno));
    } catch (...) {
      ::close(fd);
      throw;
    }
    // Stands outside the try block so that a failing close does not lead to a second close of the
    // same descriptor. In the handler above, the close result is ignored to keep the first error.
    if (::close(fd) != 0) throw MediaError("cannot write " + outPath + ": close: " + std::strerror(errno));
    return WriteResult{WriteMethod::kPatched, ""};
  }
  // The plan also takes the source, so the source must stay open until the save is done.
  return SaveFile(outPath, [&](int fd) { plan.WriteTo(fd, source, outPath); });
}

// Runs the same planning as a save to a path but returns a new string; the input bytes are not
// changed, and formats that cannot be written fail in the same way.
std::string ReplaceXmpPacketInBytes(std::string_view bytes, std::string_view packet, const WriteOptions& options) {
  detail::MemorySource source(bytes, "<memory>");
  MediaFormat format = DetectFormat(bytes.substr(0, kHeadBytes));
  return PlanWrite(source, format, packet, options).Build(source);
}

}  // namespace qelmedia
