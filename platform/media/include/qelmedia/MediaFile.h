#ifndef QELMEDIA_MEDIAFILE_H
#define QELMEDIA_MEDIAFILE_H

// The XMP packet a media file holds by its format's own rules, found by
// walking the container's structure (never by scanning the media data):
//
//   ISO base media / QuickTime  top-level uuid box BE7ACFCB-97A9-42E8-9C71-999491E3AFAC,
//   (HEIF, AVIF too)            moov/udta/XMP_ (QuickTime brand "qt  "), and
//                               the 'mime' item application/rdf+xml of a
//                               top-level meta box
//   RIFF (WAV, AVI), RF64/BW64  the "_PMX" chunk of the top-level list
//   MP3                         ID3v2.3/2.4 PRIV frame with owner "XMP"
//   JPEG                        APP1 "http://ns.adobe.com/xap/1.0/", with its
//                               Extended XMP APP1 segments put back together
//   PNG                         iTXt chunk with keyword "XML:com.adobe.xmp"
//   AIFF, AIFC                  APPL chunk with application signature "XMP "
//   WebP                        "XMP " chunk (VP8X header with the XMP flag)
//   TIFF, DNG                   tag 700 of the first IFD
//   GIF                         application extension "XMP DataXMP"
//   Matroska, WebM (read only)  an attachment of type application/rdf+xml,
//                               else a tag named XMP
//
// A file of any other format is read by scanning its bytes for a complete
// xpacket (read-only): read with read(2) in chunks (PacketScanLimits), never
// mapped, so memory stays bounded on any size and a file cut short while it
// is scanned gives an error, not a signal; a file larger than the scan's
// bound is refused unread. Pictures or attachments inside a known container are
// never the file's own XMP.
//
// Errors (unreadable files, hostile or damaged containers, a packet that does
// not fit a format) raise MediaError naming the file and the reason; a write
// that fails leaves the destination as it was.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qelmedia/Export.h"
#include "qelmedia/NativeChapter.h"
#include "qelmedia/WriteMethod.h"

namespace qelmedia {

enum class MediaFormat {
  kUnknown,    // not a container this layer knows: packet scan, read-only
  kXmpSidecar, // the whole file is an XMP document
  kIsoMedia,   // MP4, M4V, M4A, 3GP (XMP in the top-level uuid box)
  kQuickTime,  // MOV (XMP in moov/udta/XMP_)
  kRiff,       // WAV, AVI; RF64/BW64 read only
  kMp3,        // ID3v2 tag
  kJpeg,
  kPng,
  kAiff,       // AIFF, AIFC
  kWebP,
  kTiff,       // TIFF, DNG (classic TIFF; BigTIFF read only)
  kGif,
  kMatroska,   // MKV, WebM: read only
};

// Short lower-case name: "unknown", "xmp", "mp4", "mov", "riff", "mp3",
// "jpeg", "png", "aiff", "webp", "tiff", "gif", "mkv".
QELMEDIA_API const char* FormatName(MediaFormat format);

// The format the first bytes of a file show (a few hundred bytes are enough;
// MP3 without an ID3v2 tag is not recognised).
QELMEDIA_API MediaFormat DetectFormat(std::string_view head);

// The format a file name's extension names (".mp4" ... ".xmp"), kUnknown for
// any other. MP4 and MOV extensions both name the ISO/QuickTime family:
// FormatFamily compares them.
QELMEDIA_API MediaFormat FormatForExtension(std::string_view path);

// ISO media and QuickTime are one family (the brand decides the placement);
// every other format is its own family.
QELMEDIA_API bool SameFormatFamily(MediaFormat a, MediaFormat b);

// The format for people, with its article: "an MP4 file", "a MOV file",
// "a WAV or AVI file", "an MP3 file", "a JPEG file", "a PNG file", "an XMP
// sidecar", "a file of unknown format".
QELMEDIA_API std::string DescribeFormat(MediaFormat format);

// Media this layer has no handler for, named for people ("a Matroska
// file", "an Ogg file", "a FLAC file" ...): by the first bytes of a file,
// or by a name's extension (".mkv", ".webm", ".ogg", ".flac", ".mxf",
// ".ts", ".gif", ".tiff" ...). Empty when it is none of them (a format this
// layer reads, or no media at all).
QELMEDIA_API std::string DescribeOtherMedia(std::string_view head);
QELMEDIA_API std::string DescribeOtherMediaExtension(std::string_view path);

// Whether WriteXmpPacket can write this format (false for kUnknown,
// kXmpSidecar and the read-only kMatroska).
QELMEDIA_API bool CanWrite(MediaFormat format);

struct XmpPacketRead {
  MediaFormat format = MediaFormat::kUnknown;
  std::string packet;  // the XMP text (Extended XMP merged in); empty when not found
  bool found = false;  // false: a known container without XMP, or nothing found by the scan
};

class QELMEDIA_API MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a file of no known format is scanned for its packet.
struct PacketScanLimits {
  // A larger file is refused before a byte of it is read: "NAME: no known
  // format, and larger than 4 GiB: not scanned for an XMP packet".
  std::uint64_t maxFileBytes = std::uint64_t{4} << 30;
  // Bytes read at a time (patterns across two chunks are found).
  std::size_t chunkBytes = std::size_t{4} << 20;
};

// The XMP packet found by scanning bytes of a format without a handler: the
// last complete "<?xpacket begin=" ... "<?xpacket end=...?>" that parses as
// XMP (later packets are the newer ones in files updated by appending; one
// cut off or malformed is passed over); without a wrapper, the last
// x:xmpmeta element, then the last rdf:RDF element, when it parses. When no
// candidate parses, the last one is returned, so that its parser error is
// what the caller reports. At most the last 64 complete wrapped packets are
// tried.
QELMEDIA_API std::optional<std::string_view> ScanForXmpPacket(std::string_view bytes);
// The same, looking at the bytes limits.chunkBytes at a time (the result
// does not depend on the chunk size; maxFileBytes does not apply).
QELMEDIA_API std::optional<std::string_view> ScanForXmpPacket(std::string_view bytes, const PacketScanLimits& limits);

// Reads the file's own XMP packet. Reads only the container's structure and
// the packet, never the whole of a large file; a file of no known format is
// scanned within `limits`. Only regular files are read (qelmedia/InputFile.h:
// FIFOs and devices are refused without blocking).
QELMEDIA_API XmpPacketRead ReadXmpPacket(const std::string& path);
QELMEDIA_API XmpPacketRead ReadXmpPacket(const std::string& path, const PacketScanLimits& limits);

// The same over bytes already in memory (`name` appears in errors).
QELMEDIA_API XmpPacketRead ReadXmpPacketFromBytes(std::string_view bytes, const std::string& name = "<memory>");

struct WriteOptions {
  // White space after a packet that is written anew: at least this (0: none),
  // and at least 256 bytes a save for as many saves as the packet's
  // xmpMM:History records plus 16; at most 1 MiB.
  std::uint32_t padding = 2048;
  // When set, the file's own chapters are replaced by these in the same
  // write (an empty list removes them): ID3 CHAP/CTOC frames in MP3, a
  // chapter track and chpl in MP4/MOV (qelmedia/Chapters.h). Other formats
  // refuse chapters; a list FindChapterListFault rejects is refused.
  std::optional<std::vector<NativeChapter>> chapters;
};

// Writes `packet` (an XMP packet, with or without an xpacket wrapper) as the
// XMP of the media file `path`, into `outPath` (the same path: the file is
// updated). When outPath is path and the new packet fits the old one's room
// (padding included) only the packet's bytes are overwritten; otherwise the
// whole file is written to a temporary file in outPath's folder, synced and
// renamed over outPath. Media bytes are never changed; sample offsets are
// adjusted where a box before the media data grows. The format must be one
// CanWrite accepts.
QELMEDIA_API void WriteXmpPacket(const std::string& path, std::string_view packet, const std::string& outPath,
                                 const WriteOptions& options = {});

// The same, saying how outPath was written: kPatched (the packet's bytes
// overwritten in the file, which keeps everything else), or as
// qelmedia/AtomicFile.h's SaveFile writes a file (kCreated, kReplaced with
// owner, mode and attributes carried over, or kRewrittenInPlace through the
// file's own inode where a rename would lose its hard links or owner).
QELMEDIA_API WriteResult SaveXmpPacket(const std::string& path, std::string_view packet, const std::string& outPath,
                                       const WriteOptions& options = {});

// The whole new file, built in memory from the bytes of a media file (for
// tests and fuzzing; WriteXmpPacket streams instead).
QELMEDIA_API std::string ReplaceXmpPacketInBytes(std::string_view bytes, std::string_view packet,
                                                 const WriteOptions& options = {});

}  // namespace qelmedia

#endif
