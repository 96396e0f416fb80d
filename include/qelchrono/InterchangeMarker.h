#ifndef QELCHRONO_INTERCHANGEMARKER_H
#define QELCHRONO_INTERCHANGEMARKER_H

// One marker read from an editorial interchange file (OpenTimelineIO, CMX
// 3600 EDL, FCPXML, WebVTT), on the importing document's time line.

#include <cstdint>
#include <string>

#include <qelmediatypes/TickTime.h>

namespace qelchrono {

struct InterchangeMarker {
  std::string name;
  std::string comment;
  // The marker type; the track it goes to is named after it.
  std::string type;
  // Ticks (254016000000 a second) on the top time line; the duration is
  // >= 0 (a marker that ran backwards is read as the span it covers).
  std::int64_t start = 0;
  std::int64_t duration = 0;
  // The frame rate it came at (the file's, or its own); a time that is not
  // a whole frame of it is written in ticks (254016000000/1 when none).
  std::int64_t rateNumerator = qelmediatypes::TickTime::kTicksPerSecond;
  std::int64_t rateDenominator = 1;
  // Kept from a file this library wrote; empty gives a new identifier.
  std::string markerID;
};

}  // namespace qelchrono

#endif
