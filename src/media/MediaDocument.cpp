/*
 * Loads XMP metadata from a path, standard input or bytes in memory, and saves it as XMP text or
 * back into the media it came from. Opening fetches the packet, parses it into m_meta and records
 * the container format in m_format, which later decides which outputs are allowed. Rates and
 * durations come from the container's clock, read at once for bytes but on first use for files.
 * Each save goes through one routine that checks the output name, serializes the metadata and then
 * picks text or media. Errors of the media layer are rethrown as InputError or OutputError, except
 * where a clock cannot be read, which counts as having none.
 */
#include <qelchrono/MediaDocument.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <cstdio>
#include <filesystem>

#include <qelmedia/AtomicFile.h>
#include <qelmedia/InputFile.h>

#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {
namespace {

// The toolkit refuses packets above 1 GiB; a sidecar or standard input
// larger than that is refused before it is read into memory.
constexpr std::size_t kMaxPacketBytes = kMaxInputBytes;

// Files are read by the media layer's bounded reader (qelmedia/InputFile.h):
// regular files only, opened without blocking (a FIFO, a socket or a device
// is refused at once), read, not mapped (a file cut short by another process
// while mapped would kill the process), at most `limit` bytes; standard
// input is read with the limit.
template <class F>
auto WithInputErrors(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const qelmedia::InputFileError& e) {
    // The system error and path are carried over so that a caller can still tell a missing file
    // from an unreadable one. The third argument is the XMP error number, 0 here because the
    // toolkit is not involved.
    throw InputError(e.what(), e.SystemError(), 0, e.Path());
  }
}

// What opening needs from a read. An empty packet with a known format stands for media that holds
// no XMP.
struct ReadParts {
  qelmedia::MediaFormat format = qelmedia::MediaFormat::kUnknown;
  std::string packet;
};

ReadParts TakeRead(const std::string& displayName, qelmedia::XmpPacketRead read) {
  // Finding no packet is an error just when the format is unknown too. A recognised container
  // without XMP passes, and its metadata starts out empty.
  if (!read.found && read.format == qelmedia::MediaFormat::kUnknown)
    throw InputError(displayName + ": no XMP packet found");
  // Checked before Parse, which narrows the size to the toolkit's 32-bit length type.
  if (read.packet.size() > kMaxPacketBytes) throw InputError(displayName + ": XMP packet is larger than 1 GiB");
  return ReadParts{read.format, std::move(read.packet)};
}

// The read is passed as a callable, not as a result, so that it runs inside the try and its
// MediaError is caught here.
template <class F>
ReadParts ReadPacket(const std::string& displayName, F&& read) {
  try {
    return TakeRead(displayName, std::forward<F>(read)());
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what());
  }
}

void Parse(SXMPMeta& meta, const std::string& displayName, std::string_view packet) {
  if (packet.empty()) return;  // a media file without XMP: empty metadata
  try {
    meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()), 0);
  } catch (const XMP_Error& e) {
    // The toolkit's error number goes both into the text and into its own field, with 0 as the
    // system error since no system call failed.
    throw InputError(displayName + ": malformed XMP: " + e.GetErrMsg() + " (XMP_Error " +
                         std::to_string(e.GetID()) + ")",
                     0, e.GetID());
  }
}

// The clock of a container that has one; a clock that cannot be read is
// left empty (the XMP can still be read and written).
template <class F>
qelmedia::MediaClock ReadClock(qelmedia::MediaFormat format, F&& read) {
  using qelmedia::MediaFormat;
  // These formats return an empty clock without the reader being called, so a sidecar or still
  // image costs no second read.
  if (format == MediaFormat::kUnknown || format == MediaFormat::kXmpSidecar || format == MediaFormat::kJpeg ||
      format == MediaFormat::kPng)
    return {};
  try {
    return std::forward<F>(read)();
  } catch (const qelmedia::MediaError&) {
    return {};
  }
}

std::string Describe(qelmedia::MediaFormat format) { return qelmedia::DescribeFormat(format); }

}  // namespace

std::string InputDisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

std::string ReadInputBytes(const std::string& path) { return ReadInputBytes(path, kMaxInputBytes); }

std::string ReadInputBytes(const std::string& path, std::size_t limit) {
  return WithInputErrors([&] {
    // Standard input can be consumed just once, so a caller needing the bytes again must keep the
    // returned string.
    if (path == "-") return qelmedia::ReadWholeStream(STDIN_FILENO, limit, InputDisplayName(path));
    return qelmedia::ReadWholeFile(path, limit);
  });
}

MediaDocument MediaDocument::Open(const std::string& path) {
  MediaDocument document;
  document.m_path = path;
  document.m_displayName = InputDisplayName(path);
  if (path == "-") {
    // Standard input: read whole (within the limit), then judged like a file.
    std::string bytes = ReadInputBytes(path);
    ReadParts parts =
        ReadPacket(document.m_displayName, [&] { return qelmedia::ReadXmpPacketFromBytes(bytes, document.m_displayName); });
    document.m_format = parts.format;
    Parse(document.m_meta, document.m_displayName, parts.packet);
    // The clock must be read now: standard input cannot be reopened later, and the bytes are
    // dropped below when the format is not writable.
    document.m_clock = ReadClock(parts.format, [&] { return qelmedia::ReadMediaClockFromBytes(bytes, document.m_displayName); });
    // Moved last, after packet and clock have been read from the buffer. The bytes are kept as the
    // base into which a later save puts the new packet.
    if (document.IsWritableMedia()) document.m_bytes = std::move(bytes);
    return document;
  }
  // Opened first so that a missing or unreadable file is reported with its
  // errno, and what is not a regular file is refused without blocking.
  WithInputErrors([&] { qelmedia::InputFile probe(path); });
  ReadParts parts = ReadPacket(document.m_displayName, [&] { return qelmedia::ReadXmpPacket(path); });
  document.m_format = parts.format;
  document.m_isFile = true;
  Parse(document.m_meta, document.m_displayName, parts.packet);
  // The clock is read from the file when first asked for (Clock()).
  return document;
}

MediaDocument MediaDocument::FromBytes(std::string_view bytes, const std::string& name) {
  MediaDocument document;
  document.m_displayName = name;
  ReadParts parts = ReadPacket(name, [&] { return qelmedia::ReadXmpPacketFromBytes(bytes, name); });
  document.m_format = parts.format;
  Parse(document.m_meta, name, parts.packet);
  document.m_clock = ReadClock(parts.format, [&] { return qelmedia::ReadMediaClockFromBytes(bytes, name); });
  // Copied, because the view belongs to the caller and may end before the document is saved.
  if (document.IsWritableMedia()) document.m_bytes.assign(bytes.data(), bytes.size());
  return document;
}

const qelmedia::MediaClock& MediaDocument::Clock() const {
  // Fills the cache on the first call, even though the method is const. A failed read is stored as
  // an empty clock, so it is not tried again. Documents made from bytes arrive here with the clock
  // already set, and m_path is then not touched.
  if (!m_clock) m_clock = ReadClock(m_format, [&] { return qelmedia::ReadMediaClock(m_path); });
  return *m_clock;
}

std::optional<FrameRate> MediaDocument::VideoRate() const {
  const qelmedia::MediaClock& clock = Clock();
  // A rate with a zero or negative part is treated as absent, so callers may divide by either
  // part.
  if (clock.frameRate && clock.frameRate->numerator > 0 && clock.frameRate->denominator > 0)
    return FrameRate{clock.frameRate->numerator, clock.frameRate->denominator};
  return std::nullopt;
}

std::optional<FrameRate> MediaDocument::MediaRate() const {
  if (std::optional<FrameRate> video = VideoRate()) return video;
  const qelmedia::MediaClock& clock = Clock();
  // Without a video rate, one audio sample counts as one frame: 48000 Hz gives the rate 48000/1.
  if (clock.sampleRate && *clock.sampleRate > 0) return FrameRate{static_cast<std::int64_t>(*clock.sampleRate), 1};
  return std::nullopt;
}

std::optional<std::int64_t> MediaDocument::MediaDurationTicks() const { return ClockDurationTicks(Clock()); }

std::optional<std::int64_t> ClockDurationTicks(const qelmedia::MediaClock& clock) {
  // Rejecting denominators of zero or less here is what makes the division below valid. A negative
  // duration counts as unknown, while zero is kept.
  if (!clock.duration || clock.duration->denominator <= 0 || clock.duration->numerator < 0) return std::nullopt;
  // The product of the numerator and the ticks per second can exceed 64 bits, so it is formed in
  // 128.
  __extension__ typedef __int128 Int128;
  // Rounded to the nearest tick.
  const Int128 scaled = static_cast<Int128>(clock.duration->numerator) * XMPDocOpsTemporal::kTicksPerSecond;
  // Adding half the denominator turns the truncating division into rounding, with halves going up:
  // a scaled value of 10 over 4 gives (10 + 2) / 4 = 3, and 9 over 4 gives 11 / 4 = 2.
  const Int128 ticks = (scaled + clock.duration->denominator / 2) / clock.duration->denominator;
  // The range is tested before narrowing, as the cast would otherwise change the value. INT64_MAX
  // itself is refused as well.
  if (ticks >= INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(ticks);
}

OTIOExportOptions MediaDocument::OTIOOptions() const {
  OTIOExportOptions options;
  std::error_code error;
  // Without an input file the name "x" is a placeholder whose parent is the current folder: in
  // /work it becomes /work/x, and the base is /work. For clips/a.mov opened there the base is
  // /work/clips. If the path cannot be resolved, baseFolder keeps its default.
  const std::filesystem::path here = std::filesystem::absolute(IsFile() ? std::filesystem::path(m_path) : "x", error);
  if (!error) options.baseFolder = here.parent_path().string();
  const std::string base = options.baseFolder;
  // The base is captured by value and the document not at all, so the callback can outlive both
  // this call and the document.
  options.mediaDuration = [base](const std::string& filePath) -> std::optional<std::int64_t> {
    std::filesystem::path path(filePath);
    // Relative paths are taken from the input's folder, not from the folder the process happens to
    // run in when the callback is called.
    if (path.is_relative() && !base.empty()) path = std::filesystem::path(base) / path;
    struct stat st {};
    // Only regular files are read: a FIFO or device named by a record is not opened.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    try {
      return ClockDurationTicks(qelmedia::ReadMediaClock(path.string()));
    } catch (const qelmedia::MediaError&) {
      // A file whose clock cannot be read gives an unknown duration, so one bad reference does not
      // end the export.
      return std::nullopt;
    }
  };
  return options;
}

std::optional<FrameRate> MediaDocument::FirstTrackRate() const { return XMPComposition(m_meta).FirstTrackRate(); }

TimeTextRates MediaDocument::TimecodeRates() const { return TimecodeRates(XMPComposition(m_meta)); }

TimeTextRates MediaDocument::TimecodeRates(const XMPComposition& composition) const {
  TimeTextRates rates;
  rates.trackRate = composition.FirstTrackRate();
  // This is VideoRate and not MediaRate, so that an audio sample rate is not taken as a timecode
  // rate.
  rates.mediaRate = VideoRate();
  return rates;
}

// A media file of a format that is read but not written: "NAME: MKV:
// writing XMP is not supported" (exit 3), not a generic refusal.
static void RefuseReadOnlyMedia(qelmedia::MediaFormat format, bool writable, const std::string& name) {
  using qelmedia::MediaFormat;
  // Returns quietly for unknown formats, sidecars and writable media, leaving it to the caller to
  // judge those.
  if (format == MediaFormat::kUnknown || format == MediaFormat::kXmpSidecar || writable) return;
  std::string label = qelmedia::FormatName(format);
  // Uppercases ASCII letters by arithmetic, independent of the locale: 'm' - 'a' + 'A' is 'M'.
  // Other characters stay as they are.
  for (char& c : label) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  throw OutputError(name + ": " + label + ": writing XMP is not supported; write a sidecar (a name ending in .xmp)");
}

// Judges the output by its name alone and returns if it is acceptable, otherwise throws. Nothing
// is opened or created, so it can run before any work is done, and it runs again on each save.
void MediaDocument::CheckOutput(const std::string& out) const {
  using qelmedia::MediaFormat;
  if (out == "-") return;
  const MediaFormat named = qelmedia::FormatForExtension(out);
  const std::string advice = IsWritableMedia() ? "; write the same format, or a sidecar (a name ending in .xmp)"
                                               : "; write a sidecar (a name ending in .xmp)";
  // A name that says it is media of a kind we do not write would get the
  // input's bytes (or an XMP text) under a false extension.
  if (named == MediaFormat::kUnknown) {
    const std::string other = qelmedia::DescribeOtherMediaExtension(out);
    if (!other.empty())
      throw ArgumentError(out + " names " + other + ", which qelchrono does not write, and " + m_displayName +
                          " is " + Describe(m_format) + advice);
    // An extension that says nothing about media is accepted. Such a file receives the media bytes
    // if the input is writable media, and XMP text otherwise.
    return;
  }
  if (named == MediaFormat::kXmpSidecar) return;
  // Comes before the general mismatch error below, so that saving a read-only format under its own
  // extension reports that writing is unsupported instead of a wrong name.
  if (qelmedia::SameFormatFamily(named, m_format)) RefuseReadOnlyMedia(m_format, IsWritableMedia(), m_displayName);
  if (IsWritableMedia() && qelmedia::SameFormatFamily(named, m_format)) return;
  throw ArgumentError(out + " names " + Describe(named) + ", but " + m_displayName + " is " + Describe(m_format) +
                      advice);
}

// Turns the user's choice into the path to save to, or throws ArgumentError or OutputError.
// In-place output skips CheckOutput here, but SaveWith applies it to whatever path is returned.
std::string MediaDocument::OutputPath(const OutputChoice& choice) const {
  if (choice.inPlace) {
    if (!choice.path.empty()) throw ArgumentError("give either -o OUT or --in-place, not both");
    if (m_path == "-") throw ArgumentError("--in-place needs a file, not standard input");
    if (!IsFile()) throw ArgumentError(m_displayName + ": --in-place needs a regular file");
    if (!IsSidecar()) RefuseReadOnlyMedia(m_format, IsWritableMedia(), m_displayName);
    // Known formats that cannot be written were refused on the line above with a more precise
    // message, so this covers input whose format was not recognised.
    if (!IsSidecar() && !IsWritableMedia())
      throw ArgumentError(m_displayName +
                          ": --in-place works on XMP sidecars and media files of a known format only; write a "
                          "sidecar with -o OUT.xmp");
    return m_path;
  }
  if (choice.path.empty()) throw ArgumentError("an output is needed: -o OUT (or --in-place)");
  // Writing over the input has to be requested with --in-place, so naming the input as the output
  // is refused even if the format would allow it.
  if (IsFile() && IsSameFile(choice.path, m_path))
    throw ArgumentError("refusing to write over the input " + m_displayName + " (use --in-place)");
  CheckOutput(choice.path);
  return choice.path;
}

std::string MediaDocument::SidecarText() const {
  std::string text;
  try {
    m_meta.SerializeToBuffer(&text, 0, 0);
  } catch (const XMP_Error& e) {
    throw InputError(m_displayName + ": " + e.GetErrMsg() + " (XMP_Error " + std::to_string(e.GetID()) + ")", 0,
                     e.GetID());
  }
  return text;
}

// A null list means that no chapters were requested. That differs from an empty list, which is
// passed on to the writer and requires a media output.
void MediaDocument::Save(const std::string& out) const { SaveWith(out, nullptr); }

qelmedia::WriteResult MediaDocument::SaveReporting(const std::string& out) const { return SaveWith(out, nullptr); }

void MediaDocument::Save(const std::string& out, const std::vector<qelmedia::NativeChapter>& chapters) const {
  SaveWith(out, &chapters);
}

qelmedia::WriteResult MediaDocument::SaveReporting(const std::string& out,
                                                   const std::vector<qelmedia::NativeChapter>& chapters) const {
  return SaveWith(out, &chapters);
}

qelmedia::NativeChapterRead MediaDocument::NativeChapters() const {
  try {
    // Files are read again from disk, since their bytes are not held in memory. A sidecar goes
    // past this and, having no bytes kept, ends with an empty result.
    if (IsFile() && m_format != qelmedia::MediaFormat::kXmpSidecar) return qelmedia::ReadNativeChapters(m_path);
    if (!m_bytes.empty()) return qelmedia::ReadNativeChaptersFromBytes(m_bytes, m_displayName);
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what(), 0, 0, m_path);
  }
  return {};
}

// The name check, the serialization and the chapter check all come before the first write, so a
// failure in any of them leaves an existing output untouched.
qelmedia::WriteResult MediaDocument::SaveWith(const std::string& out, const std::vector<qelmedia::NativeChapter>* chapters) const {
  CheckOutput(out);
  const std::string packet = SidecarText();
  // Standard output and .xmp names receive the bare packet as text, even when the input is media
  // that could be written.
  const bool writesMedia =
      out != "-" && IsWritableMedia() && qelmedia::FormatForExtension(out) != qelmedia::MediaFormat::kXmpSidecar;
  if (chapters && (!writesMedia || !qelmedia::CanWriteChapters(m_format)))
    throw ArgumentError(std::string("native chapters go into a media file of a format that holds them (MP3, MP4, "
                                    "M4A, M4B, MOV), not ") +
                        (writesMedia ? std::string("a ") + qelmedia::FormatName(m_format) + " file" : "a sidecar"));
  if (!writesMedia) return SaveOutputText(out, packet);
  qelmedia::WriteOptions options;
  if (chapters) options.chapters = *chapters;
  try {
    // Without a file behind the document, the packet is put into the bytes kept at opening and the
    // result saved whole. Otherwise the media is taken from m_path, which must therefore still
    // exist at save time.
    if (!IsFile()) return qelmedia::SaveFile(out, qelmedia::ReplaceXmpPacketInBytes(m_bytes, packet, options));
    return qelmedia::SaveXmpPacket(m_path, packet, out, options);
  } catch (const qelmedia::MediaError& e) {
    throw OutputError(e.what());
  }
}

qelmedia::WriteResult SaveOutputText(const std::string& path, std::string_view content) {
  if (path != "-") {
    try {
      return qelmedia::SaveFile(path, content);
    } catch (const qelmedia::MediaError& e) {
      throw OutputError(e.what());
    }
  }
  std::fwrite(content.data(), 1, content.size(), stdout);
  // The count returned by fwrite need not be examined: a failed write sets the stream's error
  // flag, which ferror reports here. The flush brings out errors, such as a full disk, that
  // buffering would hide until exit.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
  return {};
}

void WriteOutputText(const std::string& path, std::string_view content) { SaveOutputText(path, content); }

bool IsSameFile(const std::string& a, const std::string& b) { return qelmedia::IsSameFile(a, b); }

}  // namespace qelchrono
