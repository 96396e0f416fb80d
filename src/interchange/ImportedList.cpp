#include "interchange/ImportedList.h"

#include <qelchrono/InterchangeImport.h>

#include "interchange/ImportError.h"
#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker, const std::string& where) {
  AppendMarker(markers, std::move(marker), [&where] { return where; });
}

void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker,
                  const std::function<std::string()>& where) {
  if (markers.size() >= InterchangeImport::kMaxMarkers) ImportError(where(), "more than 1000000 markers");
  if (marker.duration < 0) {
    // Both ends lie in the tick range, so the span's start does too.
    if (marker.start < -INT64_MAX - marker.duration) ImportError(where(), "time out of range");
    marker.start += marker.duration;
    marker.duration = -marker.duration;
  }
  if (marker.duration > INT64_MAX - 1 - (marker.start > 0 ? marker.start : 0)) ImportError(where(), "marker ends beyond the time range");
  markers.push_back(std::move(marker));
}

}  // namespace interchange
}  // namespace qelchrono
