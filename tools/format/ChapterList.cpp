/*
 * Turns marker records into chapters that follow one another without overlap. ParseTypeList and
 * KeepMarkerTypes can narrow the records by type beforehand; SequentialChapters then rounds the
 * starts, sorts, merges equal ones and sets the ends in a last pass, since an end depends on the
 * next chapter's start. MarkerTypeOf serves both the filter and the fallback title.
 */
#include "format/ChapterList.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Matches 254016000000 ticks a second.
constexpr std::int64_t kTicksPerMillisecond = 254016000;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // The size test also keeps std::equal from reading past the end of `b`. The casts are needed
  // because std::tolower is undefined for negative values, which non-ASCII bytes are where char is
  // signed.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Rounds to the nearest millisecond, a half going up: 381024000 ticks (1.5 ms) give 508032000 (2
// ms). Near the top of the range adding the half could overflow, so the result there is the last
// whole millisecond, which lies below kMax and is not mistaken for "no length".
std::int64_t WholeMilliseconds(std::int64_t ticks) {
  if (ticks >= kMax - kTicksPerMillisecond) return kMax / kTicksPerMillisecond * kTicksPerMillisecond;
  return (ticks + kTicksPerMillisecond / 2) / kTicksPerMillisecond * kTicksPerMillisecond;
}

std::string TitleOf(const XMPTemporalMetadataInfo& info) {
  using Info = XMPTemporalMetadataInfo;
  std::string title = Field(info, Info::kInfoField_Name);
  if (title.empty()) title = Field(info, Info::kInfoField_Comment);
  if (title.empty()) title = MarkerTypeOf(info);
  if (title.empty()) title = "Marker";
  return title;
}

}  // namespace

std::vector<std::string> ParseTypeList(const std::string& text) {
  std::vector<std::string> types;
  if (text.empty()) return types;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Also reached by a trailing comma: "Chapter," leaves an empty name after it.
    if (name.empty()) throw UsageError("--types: empty type name in '" + text + "'");
    types.push_back(name);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return types;
}

const std::string& MarkerTypeOf(const XMPTemporalMetadataInfo& info) {
  const std::string& own = Field(info, XMPTemporalMetadataInfo::kInfoField_MarkerType);
  return own.empty() ? Field(info, XMPTemporalMetadataInfo::kInfoField_ReportedTrackType) : own;
}

bool HasMarkerType(const Collection& records, const std::string& type) {
  for (const auto& [key, info] : records)
    if (IsMarkerRecord(info) && SameIgnoringCase(MarkerTypeOf(info), type)) return true;
  return false;
}

void KeepMarkerTypes(Collection& records, const std::vector<std::string>& types) {
  for (auto it = records.begin(); it != records.end();) {
    // With an empty `types` every marker record is dropped, so an empty list does not mean "no
    // filter".
    bool keep = !IsMarkerRecord(it->second);
    for (const std::string& type : types) keep = keep || SameIgnoringCase(MarkerTypeOf(it->second), type);
    it = keep ? std::next(it) : records.erase(it);
  }
}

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
    const Span span = ClippedSpan(info);
    if (!span.open && span.end < 0) continue;  // wholly before the media starts
    const bool hasLength = !span.open && span.end > span.start;
    entries.push_back(Entry{WholeMilliseconds(std::max<std::int64_t>(span.start, 0)),
                            hasLength ? WholeMilliseconds(span.end) : kMax, TitleOf(info),
                            FrameRate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()}});
  }
  // Stable, so markers rounded to the same millisecond keep the collection's order, which becomes
  // the order of their joined titles.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });

  std::vector<Chapter> chapters;
  std::vector<std::int64_t> ownEnds;
  for (Entry& entry : entries) {
    // Markers at 2.0 s (to 5 s) and 2.0004 s (to 7 s) both round to 2000 ms and become one
    // chapter, whose own end is the later one, 7 s. The first marker's rate is kept.
    if (!chapters.empty() && chapters.back().start == entry.start) {
      chapters.back().title += " / " + entry.title;
      if (entry.ownEnd != kMax && (ownEnds.back() == kMax || entry.ownEnd > ownEnds.back())) ownEnds.back() = entry.ownEnd;
      continue;
    }
    chapters.push_back(Chapter{entry.start, kMax, std::move(entry.title), entry.rate});
    ownEnds.push_back(entry.ownEnd);
  }
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    std::int64_t end;
    if (i + 1 < chapters.size()) end = chapters[i + 1].start;
    else if (ownEnds[i] != kMax && ownEnds[i] > chapters[i].start) end = ownEnds[i];
    else end = WholeMilliseconds(timelineEnd);
    // Only the last chapter can get here, as merging has made the starts strictly increasing.
    if (end <= chapters[i].start) {
      // A second of its own, short of the end of the time range.
      constexpr std::int64_t kSecond = 1000 * kTicksPerMillisecond;
      end = chapters[i].start > kMax - kSecond ? WholeMilliseconds(kMax) : chapters[i].start + kSecond;
      // Reached when the start is already the last whole millisecond; one tick more still fits
      // below the limit and keeps the chapter from being empty.
      if (end <= chapters[i].start) end = chapters[i].start + 1;
    }
    chapters[i].end = end;
  }
  return chapters;
}

}  // namespace qelchrono::tool
