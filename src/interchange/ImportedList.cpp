#include "interchange/ImportedList.h"

#include <iterator>

#include <utf8.h>

#include <qelchrono/InterchangeImport.h>

#include "interchange/ImportError.h"
#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

namespace {

// A text XMP can hold: bytes that are not UTF-8, NUL and the control
// characters XML 1.0 cannot carry become U+FFFD (tab and line breaks stay).
std::string XmpText(const std::string& text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') out += "\xEF\xBF\xBD";
    else out += c;
  }
  return out;
}

}  // namespace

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
  marker.name = XmpText(marker.name);
  marker.comment = XmpText(marker.comment);
  marker.type = XmpText(marker.type);
  marker.markerID = XmpText(marker.markerID);
  markers.push_back(std::move(marker));
}

}  // namespace interchange
}  // namespace qelchrono
