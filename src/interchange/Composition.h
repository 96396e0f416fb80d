#ifndef QELCHRONO_INTERCHANGE_COMPOSITION_H
#define QELCHRONO_INTERCHANGE_COMPOSITION_H

// What the editorial exports write, gathered once from the collector and
// the ingredient records: the top document, its placed ingredients (with
// the lane each goes to) and every collected marker, all on the top time
// line in ticks.

#include <cstdint>
#include <string>
#include <vector>

#include <qelchrono/CollectRequest.h>
#include <xmptoolkit/XMP.h>

#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

struct PlacedClip {
  std::string instanceID;
  std::string parentInstanceID;  // the document whose ingredient list holds it
  std::string title;             // dc:title of its pantry entry, else its file name
  std::string filePath;          // the ingredient record's filePath
  std::string partMapping;
  std::int64_t fromStart = 0;    // its from-part's start, in its own time
  std::int64_t place = 0;        // clipped start on the top line
  std::int64_t length = 0;       // clipped duration on the top line (> 0)
  double speed = 1.0;            // source seconds per composed second
  bool reversed = false;
  int depth = 1;                 // 1: placed in the top document
  int lane = 0;                  // OTIO track / FCPXML lane index
};

struct CollectedMarker {
  std::int64_t clippedStart = 0;     // the record's key
  std::int64_t clippedDuration = 0;  // negative: runs backwards
  std::int64_t spanStart = 0;        // the earlier end of the marker
  std::int64_t spanLength = 0;       // >= 0; 0 for an open duration
  FrameRate rate = kTickRate;        // its start rate (ticks when it has none)
  std::string name;
  std::string comment;
  std::string type;                  // markerType, else the track's type
  std::string containingInstanceID;
  std::string recordJSON;            // CollectedRecordJSON's object
};

struct Composition {
  std::string title;
  std::string instanceID;
  FrameRate rate{25, 1};             // the first track's rate, else the media's, else 25
  std::vector<PlacedClip> clips;     // in collection order
  std::vector<CollectedMarker> markers;  // in collection order
  std::int64_t end = 0;              // the last finite end of anything collected
  int laneCount = 0;
};

// Runs the collector as the request says (XMP_Error passes through).
Composition GatherComposition(const SXMPMeta& document, const CollectRequest& request);

// The clips of lane `lane`, in the order of their places (collection order
// among equal places).
std::vector<const PlacedClip*> ClipsInLane(const Composition& composition, int lane);

// The colour of a marker type (the README's table) and back.
const char* MarkerColor(const std::string& type);
std::string MarkerTypeOfColor(const std::string& color);

}  // namespace interchange
}  // namespace qelchrono

#endif
