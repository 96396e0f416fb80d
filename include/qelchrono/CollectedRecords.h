#ifndef QELCHRONO_COLLECTEDRECORDS_H
#define QELCHRONO_COLLECTEDRECORDS_H

// Reading the collector's records: their texts, their kind and their span
// on the collecting document's time line.

#include <cstdint>
#include <optional>
#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>

namespace qelchrono {

// The collected records keyed by clipped start.
using Collection = XMPTemporalMetadataCollector::InfoCollection;

// Text of a record's field, never null.
QELCHRONO_API const std::string& RecordField(const XMPTemporalMetadataInfo& info,
                                             XMPTemporalMetadataInfo::_infoFieldEnum field);

// True for a marker record (a document or ingredient report is none).
QELCHRONO_API bool IsMarkerRecord(const XMPTemporalMetadataInfo& info);

// A marker record's type: its own, else its track's.
QELCHRONO_API const std::string& MarkerTypeOf(const XMPTemporalMetadataInfo& info);

// Start and end on the time line with a reversed (negative) clipped duration
// turned around; the end saturates at INT64_MAX (an open end).
struct RecordSpan {
  std::int64_t start;
  std::int64_t end;
  bool open;
};
QELCHRONO_API RecordSpan ClippedSpan(const XMPTemporalMetadataInfo& info);

// Where the collected time line ends: the last finite end of any record,
// bounded by a finite window; with an open window and nothing ending, the
// window start. `mediaEnd` (the media's own duration) is the end when it is
// known and nothing collected ends later.
QELCHRONO_API std::int64_t TimelineEnd(const Collection& records, std::int64_t windowStart,
                                       std::int64_t windowDuration,
                                       std::optional<std::int64_t> mediaEnd = std::nullopt);

}  // namespace qelchrono

#endif
