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

}  // namespace qelchrono::tool
