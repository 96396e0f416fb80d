#ifndef QELCHRONO_INTERCHANGE_IMPORTEDLIST_H
#define QELCHRONO_INTERCHANGE_IMPORTEDLIST_H

#include <functional>
#include <string>
#include <vector>

#include <qelchrono/InterchangeMarker.h>

namespace qelchrono {
namespace interchange {

// Appends a marker a reader found: a negative duration becomes the span it
// covers (start at its earlier end), texts XMP cannot hold (bytes that are
// not UTF-8, NUL, control characters but tab and line breaks) get U+FFFD
// in place of the bad bytes, and a list that would pass
// InterchangeImport::kMaxMarkers is refused at `where`.
void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker, const std::string& where);
// The same with the place named only when it is needed (some readers take
// time to name a place).
void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker,
                  const std::function<std::string()>& where);

}  // namespace interchange
}  // namespace qelchrono

#endif
