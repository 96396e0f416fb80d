#ifndef QELCHRONO_COLLECTOR_COLLECTORWALK_H
#define QELCHRONO_COLLECTOR_COLLECTORWALK_H

// The walk behind XMPTemporalMetadataCollector: the top document, then each
// ingredient found in the top pantry, depth first in ingredient order, as
// the ingredient graph walks them (core/IngredientGraph.h: pantry index,
// record order, cycle guard, visit budget).
//
// Entering a document reports it and collects its markers; for each of its
// ingredient records the walk places the ingredient on the top time line
// and, when it lands in the holder's range and window, enters it next.

#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collector/DocumentVisit.h"
#include "core/DocumentTracks.h"
#include "core/IngredientGraph.h"

namespace qelchrono {

class XMPTemporalMetadataCollector::Walk {
 public:
  Walk(XMPTemporalMetadataCollector* collector, const SXMPMeta& xmp);

  // Collects from the top document with `options` in the window of
  // `duration` ticks from `startTime`, into the collector's members.
  void Run(unsigned char options, std::int64_t startTime, std::int64_t duration);

 private:
  // Identity, own range, visit key, report record and markers of the
  // document. False when kCollectDAGOpt has walked the visit's key already:
  // nothing of it is collected then.
  bool Enter(collector::DocumentVisit* visit);
  // The report record of the document (when the options ask for one).
  void Report(const collector::DocumentVisit& visit);
  // The markers of all tracks of the document.
  void CollectMarkers(const collector::DocumentVisit& visit);
  void CollectMarker(const collector::DocumentVisit& visit, const core::TrackHeader& track, DMO_MarkerInfo& record);
  // The visit of an ingredient of `holder`, or nothing when it contributes
  // nothing (no pantry entry, outside the range or window, no collecting
  // option left, already on the current path, or a visit key walked
  // already).
  std::optional<core::Descent<collector::DocumentVisit>> Ingredient(const core::IngredientRecord& record,
                                                                    const collector::DocumentVisit& holder);

  XMPTemporalMetadataCollector& m_collector;
  const SXMPMeta& m_xmp;
  core::IngredientGraph m_graph;

  // Buffers reused from one track or ingredient to the next.
  std::vector<DMO_MarkerInfo> m_records;
  core::TrackArray m_tracks;
  core::TrackHeader m_track;
  std::string m_trackPath;
  std::string m_markersPath;
  std::string m_frameRate;
  std::string m_partText;
  std::string m_partMapping;
  std::string m_mask;
};

}  // namespace qelchrono

#endif
