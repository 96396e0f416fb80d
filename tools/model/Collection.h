#ifndef QELCHRONO_TOOLS_MODEL_COLLECTION_H
#define QELCHRONO_TOOLS_MODEL_COLLECTION_H

// What `collect` hands to its output formats: the collector's records keyed
// by clipped start, and what the formats need to label them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/CollectedRecords.h>

#include <qelchrono/TimeText.h>

namespace qelchrono::tool {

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
  std::optional<FrameRate> mediaRate;              // the media's own rate, when it has one
  std::optional<std::int64_t> mediaDuration;       // the media's own length in ticks
  std::int64_t windowStart = 0;
  std::int64_t windowDuration = kTickUnspecified;
  unsigned options = XMPTemporalMetadataCollector::kCollectDefaultOptions;
};

// A readable name of a document: its title, else a short form of its ID.
std::string DocumentLabel(const CollectContext& context, const std::string& instanceID);

// "Marker", "MarkerReportback", "ComponentMetadataReportback" (or the number).
std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form);

// The library's record helpers under the names the formats use.
inline const std::string& Field(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field) {
  return RecordField(info, field);
}
using Span = RecordSpan;

}  // namespace qelchrono::tool

#endif
