#include "interchange/ImportedList.h"

#include <functional>

#include "app/XmpText.h"

#include <qelchrono/InterchangeImport.h>

#include "interchange/ImportError.h"
#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

namespace {

// Texts are taken whole or refused, never cut or patched: bytes that are not
// UTF-8 and control characters XML 1.0 cannot carry are refused here, where
// the place in the file is known. A NUL (a "&#0;", a "\u0000") is refused
// here too: the one text rule holds for every reader, whatever its syntax.
void CheckXmpText(const std::string& text, const char* field, const std::function<std::string()>& where) {
  const XmpTextFault fault = FirstXmpTextFault(text);
  if (fault != XmpTextFault::kNone) ImportError(where(), std::string("the ") + field + " " + XmpTextFaultText(fault));
}

}  // namespace

void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker, const std::string& where) {
  AppendMarker(markers, std::move(marker), [&where] { return where; });
}

void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker,
                  const std::function<std::string()>& where) {
  if (markers.size() >= InterchangeImport::kMaxMarkers) ImportError(where(), "more than 1000000 markers");
  CheckMarker(marker, where);
  markers.push_back(std::move(marker));
}

void CheckMarker(InterchangeMarker& marker, const std::function<std::string()>& where) {
  if (marker.duration < 0) {
    // Both ends lie in the tick range, so the span's start does too.
    if (marker.start < -INT64_MAX - marker.duration) ImportError(where(), "time out of range");
    marker.start += marker.duration;
    marker.duration = -marker.duration;
  }
  if (marker.duration > INT64_MAX - 1 - (marker.start > 0 ? marker.start : 0)) ImportError(where(), "marker ends beyond the time range");
  CheckXmpText(marker.name, "name", where);
  CheckXmpText(marker.comment, "comment", where);
  CheckXmpText(marker.type, "type", where);
  CheckXmpText(marker.markerID, "marker ID", where);
}

}  // namespace interchange
}  // namespace qelchrono
