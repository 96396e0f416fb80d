#ifndef QELCHRONO_MEDIADOCUMENT_H
#define QELCHRONO_MEDIADOCUMENT_H

// A media document: the XMP of a file (an XMP sidecar, a media file read by
// its container's rules, see qelmedia/MediaFile.h, or any other file with an
// embedded packet), of bytes in memory, or of standard input ("-"); the
// container it came in; and the media's own clock as the container states
// it (qelmedia/MediaClock.h: frame rate, duration, start timecode, sample
// rate; empty for sidecars, stills and unknown formats).
//
//   MediaDocument document = MediaDocument::Open("clip.mp4");
//   XMPDocOpsTemporal ops;                       // edits go through the
//   ops.OpenXMP(&document.Meta(), "", 0);        // temporal document
//   ...
//   document.Save(document.OutputPath({"out.mp4"}));
//
// Saving writes atomically (a temporary file in the destination's folder,
// synced, then renamed): back into a media file of the input's format, into
// a sidecar (a path ending in ".xmp", "-" for standard output, any path for
// a sidecar or a scanned input), never over the input unless asked.
//
// Errors are DocumentError: kInput (with the errno, or the toolkit's code for
// malformed XMP) when reading fails, kArgument for an output that does not
// fit the document, kOutput when a write fails (every file is then as it was).

#include <optional>
#include <string>
#include <string_view>

#include <qelchrono/DocumentError.h>
#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>
#include <qelchrono/OTIOExport.h>
#include <qelchrono/TimeText.h>
#include <qelchrono/XMPComposition.h>
#include <qelmedia/Chapters.h>
#include <qelmedia/MediaClock.h>
#include <qelmedia/MediaFile.h>
#include <qelmedia/WriteMethod.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// Where an edited document goes: `path` ("-": standard output), or the
// input itself with `inPlace`.
struct OutputChoice {
  std::string path;
  bool inPlace = false;
};

class QELCHRONO_API MediaDocument {
 public:
  // Reads and parses `path` ("-" reads standard input, within the limit; a
  // FIFO, socket or device given by name is refused at once). A known container without XMP gives
  // empty metadata; a file of an unknown format must hold a packet.
  static MediaDocument Open(const std::string& path);
  // The same over the bytes of a file held in memory; `name` appears in
  // messages. A media document read so is written back from these bytes.
  static MediaDocument FromBytes(std::string_view bytes, const std::string& name = "<bytes>");

  // As given ("-" for standard input, "" for bytes).
  const std::string& Path() const noexcept { return m_path; }
  // The path, "<stdin>" or the bytes' name.
  const std::string& DisplayName() const noexcept { return m_displayName; }
  // The container the XMP came from; kUnknown for a packet found by scanning.
  qelmedia::MediaFormat Format() const noexcept { return m_format; }
  // The whole input is the XMP (so it may be rewritten in place).
  bool IsSidecar() const noexcept { return m_format == qelmedia::MediaFormat::kXmpSidecar; }
  // A container whose XMP can be written back.
  bool IsWritableMedia() const noexcept { return qelmedia::CanWrite(m_format); }
  // Read from a path (not bytes, standard input, a pipe or a device), so
  // that it can be saved in place.
  bool IsFile() const noexcept { return m_isFile; }

  SXMPMeta& Meta() noexcept { return m_meta; }
  const SXMPMeta& Meta() const noexcept { return m_meta; }

  // The media's own clock (empty for a sidecar or a still). A file's clock
  // is read when first asked for, so a run that needs none reads none; a
  // clock that cannot be read is empty.
  const qelmedia::MediaClock& Clock() const;
  // The video frame rate, else the audio sample rate; nothing for stills.
  std::optional<FrameRate> MediaRate() const;
  // The video frame rate alone.
  std::optional<FrameRate> VideoRate() const;
  // The media's duration in ticks, when the container states it.
  std::optional<std::int64_t> MediaDurationTicks() const;
  // The rate of the document's first track, when it states one.
  std::optional<FrameRate> FirstTrackRate() const;
  // The rates a timecode without "@rate" is read at (ParseTimeText): the
  // first track's, else the media's video frame rate.
  TimeTextRates TimecodeRates() const;
  TimeTextRates TimecodeRates(const XMPComposition& composition) const;

  // The OTIO export's view of the media beside the document: the document's
  // folder (relative ingredient paths are read from it) and the media
  // length of each ingredient's file, read from its container.
  OTIOExportOptions OTIOOptions() const;

  // The path an edit is written to: choice.path, or the input with
  // choice.inPlace (a sidecar or a media file of a writable format).
  // ArgumentError when neither or both are given, when the path is the
  // input without inPlace, or when its extension names another media format.
  std::string OutputPath(const OutputChoice& choice) const;
  // ArgumentError when `path` names, by its extension, a media format other
  // than the input's, a media file for an input that is not one, or media
  // of a kind that is not written at all (.mkv, .webm, .ogg, .flac, .mxf,
  // .ts, .gif, .tiff ...: the input's bytes would go under a false name).
  // ".xmp" always names a sidecar; other extensions are not judged.
  void CheckOutput(const std::string& path) const;
  // Writes the metadata as the XMP of `path` (see above).
  void Save(const std::string& path) const;
  // The same, replacing the container's own chapters by `chapters` in the
  // same write (qelmedia/Chapters.h): `path` must be a media file of a
  // format that holds chapters (MP3, MP4/M4A/M4B, MOV), else ArgumentError.
  void Save(const std::string& path, const std::vector<qelmedia::NativeChapter>& chapters) const;
  // The same, saying how the file was written (qelmedia/AtomicFile.h): a
  // replaced file keeps its owner, mode and attributes; one whose hard links
  // or owner a rename would lose is rewritten through its own inode
  // (kRewrittenInPlace, not atomic).
  qelmedia::WriteResult SaveReporting(const std::string& path) const;
  qelmedia::WriteResult SaveReporting(const std::string& path,
                                      const std::vector<qelmedia::NativeChapter>& chapters) const;
  // The container's own chapters, read on request (none for a sidecar, an
  // unknown format, or a stream of a format that cannot be written back).
  // InputError for a damaged chapter structure.
  qelmedia::NativeChapterRead NativeChapters() const;
  // The XMP as an xpacket-wrapped RDF/XML sidecar text.
  std::string SidecarText() const;

 private:
  MediaDocument() = default;
  qelmedia::WriteResult SaveWith(const std::string& path, const std::vector<qelmedia::NativeChapter>* chapters) const;

  std::string m_path;
  std::string m_displayName;
  qelmedia::MediaFormat m_format = qelmedia::MediaFormat::kUnknown;
  bool m_isFile = false;
  SXMPMeta m_meta;
  std::string m_bytes;  // a media document read from a stream or bytes, to write it back
  mutable std::optional<qelmedia::MediaClock> m_clock;
};

// The whole content of a file, or of standard input for "-", bounded by
// kMaxInputBytes, or `limit` (InputError naming the file otherwise). Read,
// not mapped: a file cut short by another process while mapped would kill
// the process. Only regular files: a FIFO, socket or device is refused at
// once (qelmedia/InputFile.h); standard input is read within the limit.
QELCHRONO_API std::string ReadInputBytes(const std::string& path);
QELCHRONO_API std::string ReadInputBytes(const std::string& path, std::size_t limit);
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The media's length in ticks, when the clock states it.
QELCHRONO_API std::optional<std::int64_t> ClockDurationTicks(const qelmedia::MediaClock& clock);

// "<stdin>" for "-", else the path.
QELCHRONO_API std::string InputDisplayName(const std::string& path);

// Writes `content` to `path` atomically, or to standard output for "-"
// (OutputError).
QELCHRONO_API void WriteOutputText(const std::string& path, std::string_view content);
// The same, saying how the file was written (kCreated for standard output).
QELCHRONO_API qelmedia::WriteResult SaveOutputText(const std::string& path, std::string_view content);

// True when both paths name one existing file (same device and inode).
QELCHRONO_API bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace qelchrono

#endif
