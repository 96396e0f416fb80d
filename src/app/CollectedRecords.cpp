/*
 * Helpers for reading collected records: field text, marker type, and the time a record covers.
 * The largest tick value stands for "no end" throughout. TimelineEnd builds on ClippedSpan to find
 * where a timeline of such records stops.
 */
#include <qelchrono/CollectedRecords.h>

#include <algorithm>
#include <limits>

#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/TickRange.h>

namespace qelchrono {
namespace {
constexpr std::int64_t kMax = kTickUnspecified;
}  // namespace

const std::string& RecordField(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field) {
  // Gives absent fields something that outlives the call, since the result is a reference.
  static const std::string kEmpty;
  const std::string* p = info.GetMarkerFieldPtr(field);
  return p ? *p : kEmpty;
}

bool IsMarkerRecord(const XMPTemporalMetadataInfo& info) {
  return info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback;
}

const std::string& MarkerTypeOf(const XMPTemporalMetadataInfo& info) {
  const std::string& own = RecordField(info, XMPTemporalMetadataInfo::kInfoField_MarkerType);
  return own.empty() ? RecordField(info, XMPTemporalMetadataInfo::kInfoField_ReportedTrackType) : own;
}

// A record is open when its duration is unspecified, or when start plus duration saturates at the
// maximum.
RecordSpan ClippedSpan(const XMPTemporalMetadataInfo& info) {
  std::int64_t start = info.GetReportedClippedStartTime();
  std::int64_t duration = info.GetReportedClippedDuration();
  if (duration == kMax) return RecordSpan{start, kMax, true};
  const TickSpan span = TickSpan::Ordered(start, ticks::SaturatingAdd(start, duration));
  return RecordSpan{span.lo, span.hi, span.hi == kMax};
}

std::int64_t TimelineEnd(const Collection& records, std::int64_t windowStart, std::int64_t windowDuration,
                         std::optional<std::int64_t> mediaEnd) {
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  std::int64_t end = mediaEnd ? *mediaEnd : kNone;
  for (const auto& [key, info] : records) {
    RecordSpan span = ClippedSpan(info);
    if (!span.open) end = std::max(end, span.end);
    // Open records still count through their start, so the timeline reaches at least that far.
    if (span.start != kMax) end = std::max(end, span.start);
  }
  // A finite window bounds the picture; an open one ends with the records.
  const std::int64_t windowEnd = TickRange{windowStart, windowDuration}.Forward().End();
  // The end is held within a finite window. For a window from 10 to 40, an end of 50 becomes 40
  // and an end of 5 becomes 10; with no end known, the result is 40.
  if (windowEnd != kMax) return end == kNone ? windowEnd : std::min(std::max(end, windowStart), windowEnd);
  return end == kNone ? windowStart : end;
}

}  // namespace qelchrono
