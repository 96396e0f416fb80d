#include "model/Collection.h"

#include <algorithm>
#include <limits>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/TickRange.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono::tool {
namespace {
constexpr std::int64_t kMax = kTickUnspecified;
using ticks::SaturatingAdd;
}  // namespace

const std::string& Field(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field) {
  static const std::string kEmpty;
  const std::string* p = info.GetMarkerFieldPtr(field);
  return p ? *p : kEmpty;
}

std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form) { return CollectedRecordJSON::FormName(form); }

bool IsMarkerRecord(const XMPTemporalMetadataInfo& info) {
  return info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback;
}

std::string DocumentLabel(const CollectContext& context, const std::string& instanceID) {
  auto it = context.titles.find(instanceID);
  if (it != context.titles.end() && !it->second.empty()) return it->second;
  std::string id = instanceID;
  if (id.rfind("xmp.iid:", 0) == 0) id = id.substr(8);
  if (id.empty()) return "(no instance ID)";
  return id.size() > 13 ? id.substr(0, 8) + "…" : id;
}

Span ClippedSpan(const XMPTemporalMetadataInfo& info) {
  std::int64_t start = info.GetReportedClippedStartTime();
  std::int64_t duration = info.GetReportedClippedDuration();
  if (duration == kMax) return Span{start, kMax, true};
  const TickSpan span = TickSpan::Ordered(start, SaturatingAdd(start, duration));
  return Span{span.lo, span.hi, span.hi == kMax};
}

std::int64_t TimelineEnd(const Collection& records, const CollectContext& context) {
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  std::int64_t end = kNone;
  for (const auto& [key, info] : records) {
    Span span = ClippedSpan(info);
    if (!span.open) end = std::max(end, span.end);
    if (span.start != kMax) end = std::max(end, span.start);
  }
  // A finite window bounds the picture; an open one ends with the records.
  const std::int64_t windowEnd = TickRange{context.windowStart, context.windowDuration}.Forward().End();
  if (windowEnd != kMax) return end == kNone ? windowEnd : std::min(std::max(end, context.windowStart), windowEnd);
  return end == kNone ? context.windowStart : end;
}

std::vector<Chapter> BuildChapters(const Collection& records, const CollectContext& context) {
  std::vector<Chapter> chapters;
  std::vector<bool> hasEnd;
  for (const auto& [key, info] : records) {
    if (!IsMarkerRecord(info)) continue;
    Span span = ClippedSpan(info);
    std::string title = Field(info, XMPTemporalMetadataInfo::kInfoField_Name);
    if (title.empty()) title = Field(info, XMPTemporalMetadataInfo::kInfoField_Comment);
    if (title.empty()) title = Field(info, XMPTemporalMetadataInfo::kInfoField_MarkerType);
    if (title.empty()) title = "Marker";
    FrameRate rate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()};
    chapters.push_back(Chapter{span.start, span.end, title, rate});
    hasEnd.push_back(!span.open && span.end > span.start);
  }
  std::vector<std::size_t> order(chapters.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return chapters[a].start < chapters[b].start; });
  std::vector<Chapter> sorted;
  std::vector<bool> sortedHasEnd;
  for (std::size_t i : order) {
    sorted.push_back(chapters[i]);
    sortedHasEnd.push_back(hasEnd[i]);
  }
  const std::int64_t timelineEnd = TimelineEnd(records, context);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sortedHasEnd[i]) continue;
    std::int64_t end = timelineEnd;
    for (std::size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j].start > sorted[i].start) {
        end = sorted[j].start;
        break;
      }
    // A cue needs some length; a marker at the very end gets one second.
    if (end <= sorted[i].start) end = SaturatingAdd(sorted[i].start, XMPDocOpsTemporal::kTicksPerSecond);
    sorted[i].end = end;
  }
  return sorted;
}

}  // namespace qelchrono::tool
