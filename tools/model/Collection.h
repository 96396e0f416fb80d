#ifndef QELCHRONO_TOOLS_MODEL_COLLECTION_H
#define QELCHRONO_TOOLS_MODEL_COLLECTION_H

// What `collect` hands to its output formats: the collector's records keyed
// by clipped start, and what the formats need to label them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>

#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

using Collection = std::multimap<std::int64_t, XMPTemporalMetadataInfo>;

// How an ingredient was placed, as the library reads its first ingredient
// record (XMPComposition::Ingredient), in the terms the formats label.
struct Placement {
  std::string fromPart;
  std::string toPart;
  std::string partMapping;
  double speed = 1.0;  // source seconds per composed second (Placement::Speed); 1 when not scaled
  bool masked = false;
  std::string parentInstanceID;  // the document whose ingredient list holds it
  std::int64_t fromStart = 0, fromDuration = kTickUnspecified;  // the from part as stored
};

struct CollectContext {
  std::string sourceName;                          // the input file, for titles
  std::string baseInstanceID;                      // the top document's xmpMM:InstanceID
  std::map<std::string, std::string> titles;       // instance ID -> dc:title (or file name)
  std::map<std::string, Placement> placements;     // instance ID -> its (first) ingredient record
  FrameRate timecodeRate;                          // timecode column of the table
  std::int64_t windowStart = 0;
  std::int64_t windowDuration = kTickUnspecified;
  unsigned options = XMPTemporalMetadataCollector::kCollectDefaultOptions;
};

// A readable name of a document: its title, else a short form of its ID.
std::string DocumentLabel(const CollectContext& context, const std::string& instanceID);

// Text of a record's field, never null.
const std::string& Field(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field);

// "Marker", "MarkerReportback", "ComponentMetadataReportback" (or the number).
std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form);

bool IsMarkerRecord(const XMPTemporalMetadataInfo& info);

// Start and end on the time line with a reversed (negative) clipped duration
// turned around; the end saturates at INT64_MAX (an open end).
struct Span {
  std::int64_t start;
  std::int64_t end;
  bool open;
};
Span ClippedSpan(const XMPTemporalMetadataInfo& info);

// The last finite end of any record, or the window end when nothing ends.
std::int64_t TimelineEnd(const Collection& records, const CollectContext& context);

// A marker as a chapter (format/ChapterList.h makes them): its title and
// its span on the time line.
struct Chapter {
  std::int64_t start;
  std::int64_t end;
  std::string title;
  FrameRate rate;  // the marker's start rate
};

}  // namespace qelchrono::tool

#endif
