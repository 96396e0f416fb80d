#ifndef QELCHRONO_TOOLS_MODEL_COLLECTION_H
#define QELCHRONO_TOOLS_MODEL_COLLECTION_H

// What `collect` hands to its output formats: the collector's records keyed
// by clipped start, and what the formats need to label them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/CollectedRecords.h>

#include <qelchrono/TimeText.h>

namespace qelchrono::tool {

struct CollectContext {
  std::string sourceName;                          // the input file, for titles
  // The library's view of the composition: titles, ingredient records.
  std::shared_ptr<const XMPComposition> composition;
  FrameRate timecodeRate;                          // timecode column of the table
  std::optional<FrameRate> mediaRate;              // the media's own rate, when it has one
  std::optional<std::int64_t> mediaDuration;       // the media's own length in ticks
  std::optional<std::string> mediaStartTimecode;   // where the media starts (MediaStartText)
  std::int64_t windowStart = 0;
  std::int64_t windowDuration = kTickUnspecified;
  unsigned options = XMPTemporalMetadataCollector::kCollectDefaultOptions;

  // The top document's xmpMM:InstanceID.
  const std::string& BaseInstanceID() const { return composition->Top().instanceID; }
  // The first ingredient record of that instance ID, or null.
  const XMPComposition::Ingredient* Placement(const std::string& instanceID) const {
    return composition->FindIngredient(instanceID);
  }
  // The ingredient record a component report stands for (a document placed
  // twice has two records under one instance ID), or null.
  const XMPComposition::Ingredient* PlacementOf(const XMPTemporalMetadataInfo& report) const {
    const auto way = composition->FindPlacement(
        RecordField(report, XMPTemporalMetadataInfo::kInfoField_ComponentMetadataInstanceID),
        report.GetReportedClippedStartTime(), report.GetReportedClippedDuration(),
        RecordField(report, XMPTemporalMetadataInfo::kInfoField_ReportedPartMapping) == "linear-reversed");
    return way ? way->record : nullptr;
  }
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
