#ifndef QELCHRONO_COLLECTOR_COLLECTORWALK_H
#define QELCHRONO_COLLECTOR_COLLECTORWALK_H

// The walk behind XMPTemporalMetadataCollector: the top document, then each
// ingredient found in the top pantry, depth first in ingredient order.
//
// Each document on the current path is one DocumentVisit on an explicit
// stack. Entering a visit reports the document and collects its markers;
// the top visit then hands out its ingredients one at a time, and each one
// that lands in the window is entered and pushed in turn. This gives exactly
// the record order of a recursive walk without using the call stack, so
// chains of any depth are fine. An ingredient whose instance ID is already
// on the path (the top document's included) is not entered again.

#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "collector/DocumentVisit.h"
#include "collector/IngredientPlacement.h"

namespace qelchrono {

class XMPTemporalMetadataCollector::Walk {
 public:
  Walk(XMPTemporalMetadataCollector* collector, const SXMPMeta& xmp);

  // Collects from the top document with `options` in the window of
  // `duration` ticks from `startTime`, into the collector's members.
  void Run(unsigned char options, std::int64_t startTime, std::int64_t duration);

 private:
  // The texts and rate of the track whose markers are being read.
  struct Track {
    std::string name;
    std::string type;
    std::int64_t rateNumerator = 1;
    std::int64_t rateDenominator = 1;
  };

  // Identity, own range, visit key, report record and markers of the
  // document, then its ingredient count. False when kCollectDAGOpt has
  // walked the visit's key already: nothing of it is collected then.
  bool Enter(collector::DocumentVisit* visit);
  void BuildPantryMap();
  // The report record of the document (when the options ask for one).
  void Report(const collector::DocumentVisit& visit);
  // The markers of all tracks of the document.
  void CollectMarkers(const collector::DocumentVisit& visit);
  void CollectMarker(const collector::DocumentVisit& visit, const Track& track, DMO_MarkerInfo& record);
  // The visit of the holder's next ingredient, or nothing when that one
  // contributes nothing (no pantry entry, outside the range or window, no
  // collecting option left, or already on the current path).
  std::optional<collector::DocumentVisit> NextIngredient(collector::DocumentVisit* holder);

  // *out becomes the field's text; "" when absent.
  void ReadField(const char* schemaNS, const std::string& structPath, const char* fieldNS, const char* field,
                 std::string* out) const;

  XMPTemporalMetadataCollector& m_collector;
  const SXMPMeta& m_xmp;
  std::vector<collector::DocumentVisit> m_path;
  std::unordered_set<std::string> m_idsOnPath;
  // Nested documents entered so far, and the most the walk may enter.
  std::uint64_t m_nestedVisits = 0;
  std::uint64_t NestedVisitLimit() const;

  // Buffers reused from one track or ingredient to the next.
  std::vector<DMO_MarkerInfo> m_records;
  Track m_track;
  std::string m_tracksPath;
  std::string m_trackPath;
  std::string m_markersPath;
  std::string m_frameRate;
  std::string m_ingredientPath;
  std::string m_partText;
  std::string m_partPath;
  std::string m_partMapping;
  std::string m_mask;
};

}  // namespace qelchrono

#endif
