/*
 * Converts chapters between a media file's native form, in rational seconds, and the library's
 * markers, in integer ticks. On the way out, DocumentChapters collects records from XMP, picks
 * marker types, filters and sequences them, then ToNativeChapters turns ticks into seconds. On the
 * way in, ReadChapterSource recognises a container or ffmetadata text and parses it, and
 * AddNativeChapterTrack stores the result in XMP as a single track built by NativeChapterMarkers.
 */
#include <qelchrono/NativeChapters.h>

#include <numeric>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/CollectedRecords.h>
#include <qelchrono/DocumentError.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTrack.h>
#include <qelmedia/InputFile.h>

namespace qelchrono {
namespace {

// The 128-bit type holds the product of a 64-bit numerator and the tick rate without overflow;
// __extension__ keeps pedantic builds from warning about it.
__extension__ typedef __int128 Wide;
constexpr std::int64_t kTicksPerSecond = XMPDocOpsTemporal::kTicksPerSecond;

// Reduces the fraction by the greatest common divisor. The divisor is positive, so the sign stays
// in the numerator, and 0 ticks become 0/1.
qelmedia::Rational Seconds(std::int64_t ticks) {
  std::int64_t g = std::gcd(ticks, kTicksPerSecond);
  return {ticks / g, kTicksPerSecond / g};
}

// Seconds to ticks, to the nearest tick; clamped to the int64 range.
std::int64_t Ticks(const qelmedia::Rational& t) {
  // A zero or negative denominator gives 0, which also keeps the divisions below from dividing by
  // zero.
  if (t.denominator <= 0) return 0;
  const Wide n = static_cast<Wide>(t.numerator) * kTicksPerSecond;
  Wide q = n / t.denominator;
  const Wide r = n % t.denominator;
  // Division truncates toward zero, so a remainder of half or more moves the quotient one away
  // from zero: -5/2 gives q = -2 and r = -1, hence -3.
  if (2 * (r < 0 ? -r : r) >= t.denominator) q += n < 0 ? -1 : 1;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < -INT64_MAX) return -INT64_MAX;
  return static_cast<std::int64_t>(q);
}

// Both ReadChapterSource overloads judge a container by at most this many leading bytes.
constexpr std::size_t kHeadBytes = 512;

// MP3, MP4/MOV or Matroska by their first bytes.
bool IsChapterContainer(std::string_view head) {
  const qelmedia::MediaFormat format = qelmedia::DetectFormat(head);
  return qelmedia::CanWriteChapters(format) || (head.size() >= 4 && head.substr(0, 4) == "\x1A\x45\xDF\xA3");
}

// Tests the denominator only, without reducing: 1/8 passes, being 125 ms, while 1/3 fails, and so
// does 2/2000 although it equals 1 ms.
bool WholeMilliseconds(const qelmedia::Rational& t) { return t.denominator > 0 && 1000 % t.denominator == 0; }

}  // namespace

std::vector<qelmedia::NativeChapter> ToNativeChapters(const std::vector<Chapter>& chapters) {
  std::vector<qelmedia::NativeChapter> out;
  out.reserve(chapters.size());
  for (const Chapter& c : chapters) out.push_back({Seconds(c.start), Seconds(c.end), c.title});
  return out;
}

std::vector<qelmedia::NativeChapter> DocumentChapters(const SXMPMeta& meta, std::optional<std::int64_t> mediaEnd) {
  CollectRequest request;
  Collection records = request.Collect(meta);
  // As the chapter exports: the Chapter markers when there are any.
  if (CollectRequest::HasMarkerType(records, "Chapter")) request.markerTypes = {"Chapter"};
  // The end is worked out before Filter runs, so TimelineEnd sees the records as collected and not
  // just the chosen marker types.
  const std::int64_t end = TimelineEnd(records, request.start, request.duration, mediaEnd);
  request.Filter(records);
  return ToNativeChapters(SequentialChapters(records, end));
}

MarkerListInput NativeChapterMarkers(const std::vector<qelmedia::NativeChapter>& chapters, const std::string& trackName) {
  MarkerListInput list;
  bool milliseconds = true;
  // A single time that is not in whole milliseconds switches the entire track to the tick rate,
  // since the track has one rate for its markers.
  for (const auto& c : chapters) milliseconds = milliseconds && WholeMilliseconds(c.start) && WholeMilliseconds(c.end);
  list.tracks.push_back(MarkerTrack{trackName, "Chapter", milliseconds ? FrameRate{1000, 1} : FrameRate{kTicksPerSecond, 1}});
  for (const auto& c : chapters) {
    const std::int64_t start = Ticks(c.start);
    // Markers hold a duration, not an end. An end before the start gives a negative duration,
    // which the marker constructor stores as a forward span.
    list.markers.emplace_back(c.title.c_str(), "", start, Ticks(c.end) - start, "Chapter", "", "", "",
                              std::vector<XMPCuePointParam>{}, "", "", nullptr, nullptr);
    // trackOf runs parallel to markers; index 0 is the one track added above.
    list.trackOf.push_back(0);
  }
  return list;
}

void AddNativeChapterTrack(SXMPMeta& meta, const std::vector<qelmedia::NativeChapter>& chapters) {
  // Without chapters the metadata is left untouched, with no empty track added.
  if (chapters.empty()) return;
  const MarkerListInput list = NativeChapterMarkers(chapters, kCollectedNativeChapterTrackName);
  const FrameRate rate = list.tracks.front().rate;
  XMPTrack track(kCollectedNativeChapterTrackName, "Chapter", rate.numerator, rate.denominator);
  // Each marker is taken by value because the list is const and SetFrameRates changes the marker.
  for (XMPTemporalMetadataInfo marker : list.markers) {
    marker.SetFrameRates(rate.numerator, rate.denominator, rate.numerator, rate.denominator);
    track.AddMarker(std::move(marker));
  }
  // The identifier is read before the document is opened, so that it can be put back after saving,
  // or removed if there was none.
  std::string instanceID;
  const bool hadInstanceID = meta.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &instanceID, nullptr);
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  document.AddTrack(kCollectedNativeChapterTrackName, track);
  document.PrepareForSave("", 0);
  // What collect reports of the document stays the file's own.
  if (hadInstanceID) meta.SetProperty(kXMP_NS_XMP_MM, "InstanceID", instanceID.c_str());
  else meta.DeleteProperty(kXMP_NS_XMP_MM, "InstanceID");
}

// An empty optional means the bytes are neither ffmetadata nor a known container; an empty vector
// means a recognised source without chapters. Parser errors leave as InputError carrying the given
// name.
std::optional<std::vector<qelmedia::NativeChapter>> ReadChapterSource(std::string_view bytes, const std::string& name) {
  try {
    if (qelmedia::LooksLikeFfmetadata(bytes)) return qelmedia::ParseFfmetadataChapters(bytes, name);
    if (!IsChapterContainer(bytes.substr(0, kHeadBytes))) return std::nullopt;
    return qelmedia::ReadNativeChaptersFromBytes(bytes, name).chapters;
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what(), 0, 0, name);
  }
}

std::optional<std::vector<qelmedia::NativeChapter>> ReadChapterSource(const std::string& path) {
  // Through the bounded reader: a FIFO or a device is refused at once.
  std::string head;
  try {
    head = qelmedia::ReadFileHead(path, kHeadBytes);
  } catch (const qelmedia::InputFileError& e) {
    throw InputError(e.what(), e.SystemError(), 0, path);
  }
  try {
    // A container is read through its path, so its bytes are not loaded whole here; only
    // ffmetadata text goes on to ReadInputBytes.
    if (IsChapterContainer(head)) return qelmedia::ReadNativeChapters(path).chapters;
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what(), 0, 0, path);
  }
  if (!qelmedia::LooksLikeFfmetadata(head)) return std::nullopt;
  return ReadChapterSource(ReadInputBytes(path), path);
}

}  // namespace qelchrono
