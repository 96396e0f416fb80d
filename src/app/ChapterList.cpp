/*
 * Turns marker records into a gapless run of chapters in start order. Each marker gives an entry
 * with a title and with times rounded to whole milliseconds. Entries are sorted by start, and
 * those that share a start merge into one chapter. Ends are filled in last, because a chapter's
 * end depends on the start of the one after it.
 */
#include <qelchrono/ChapterList.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include <qelchrono/XMPDocOpsTemporal.h>


namespace qelchrono {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTicksPerMillisecond = XMPDocOpsTemporal::kTicksPerSecond / 1000;

// Rounds to the nearest millisecond, halves upward, for ticks of zero or more. Near the top of the
// range it returns the largest whole millisecond instead, since adding the half there could
// overflow.
std::int64_t WholeMilliseconds(std::int64_t ticks) {
  if (ticks >= kMax - kTicksPerMillisecond) return kMax / kTicksPerMillisecond * kTicksPerMillisecond;
  return (ticks + kTicksPerMillisecond / 2) / kTicksPerMillisecond * kTicksPerMillisecond;
}

std::string TitleOf(const XMPTemporalMetadataInfo& info) {
  using Info = XMPTemporalMetadataInfo;
  std::string title = RecordField(info, Info::kInfoField_Name);
  if (title.empty()) title = RecordField(info, Info::kInfoField_Comment);
  if (title.empty()) title = MarkerTypeOf(info);
  if (title.empty()) title = "Marker";
  return title;
}

}  // namespace

std::vector<Chapter> SequentialChapters(const Collection& records, std::int64_t timelineEnd) {
  struct Entry {
    std::int64_t start;
    std::int64_t ownEnd;  // kMax when the marker has no length
    std::string title;
    FrameRate rate;
  };
  std::vector<Entry> entries;
  for (const auto& [key, info] : records) {
    if (!IsMarkerRecord(info)) continue;
    const RecordSpan span = ClippedSpan(info);
    if (!span.open && span.end < 0) continue;  // wholly before the media starts
    // A marker that ends exactly at 0 is kept, with its start clamped to 0 below. Its own end is
    // then not past its start, so the end loop ignores it.
    const bool hasLength = !span.open && span.end > span.start;
    entries.push_back(Entry{WholeMilliseconds(std::max<std::int64_t>(span.start, 0)),
                            hasLength ? WholeMilliseconds(span.end) : kMax, TitleOf(info),
                            FrameRate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()}});
  }
  // The sort has to be stable so that titles joined with " / " keep the order of the collection.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });

  std::vector<Chapter> chapters;
  std::vector<std::int64_t> ownEnds;
  for (Entry& entry : entries) {
    if (!chapters.empty() && chapters.back().start == entry.start) {
      chapters.back().title += " / " + entry.title;
      // Merged markers keep the latest known end; kMax means none is known, so any real end
      // replaces it.
      if (entry.ownEnd != kMax && (ownEnds.back() == kMax || entry.ownEnd > ownEnds.back())) ownEnds.back() = entry.ownEnd;
      continue;
    }
    chapters.push_back(Chapter{entry.start, kMax, std::move(entry.title), entry.rate});
    ownEnds.push_back(entry.ownEnd);
  }
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    std::int64_t end;
    // The next start wins over a marker's own length: with markers at 0 s (2 s long) and 5 s, the
    // first chapter runs from 0 to 5 s. Only the last chapter uses its own end, or else the
    // timeline's.
    if (i + 1 < chapters.size()) end = chapters[i + 1].start;
    else if (ownEnds[i] != kMax && ownEnds[i] > chapters[i].start) end = ownEnds[i];
    else end = WholeMilliseconds(timelineEnd);
    if (end <= chapters[i].start) {
      // A second of its own, short of the end of the time range.
      constexpr std::int64_t kSecond = 1000 * kTicksPerMillisecond;
      end = chapters[i].start > kMax - kSecond ? WholeMilliseconds(kMax) : chapters[i].start + kSecond;
      // Reached when the start already sits on the last whole millisecond; one tick keeps the
      // chapter from being empty.
      if (end <= chapters[i].start) end = chapters[i].start + 1;
    }
    chapters[i].end = end;
  }
  return chapters;
}

}  // namespace qelchrono
