#ifndef QELCHRONO_COLLECTREQUEST_H
#define QELCHRONO_COLLECTREQUEST_H

// What the editorial exports collect: the collector's window and option
// bits, and which marker types to keep. A marker's type is its own
// markerType, or its track's type when it has none (as ReadAllMarkers
// gives it).

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <xmptoolkit/XMP_Const.h>

namespace qelchrono {

struct CollectRequest {
  static constexpr std::int64_t kTimeUnspecified = std::numeric_limits<std::int64_t>::max();

  // Window on the top time line, in ticks; kTimeUnspecified runs it to the end.
  std::int64_t start = 0;
  std::int64_t duration = kTimeUnspecified;
  // XMPTemporalMetadataCollector option bits (default kCollectDefaultOptions).
  XMP_OptionBits options = 0x0F;
  // Marker types kept (compared as UTF-8 text); empty keeps every marker.
  std::vector<std::string> markerTypes;
};

}  // namespace qelchrono

#endif
