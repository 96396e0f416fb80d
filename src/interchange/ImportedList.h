#ifndef QELCHRONO_INTERCHANGE_IMPORTEDLIST_H
#define QELCHRONO_INTERCHANGE_IMPORTEDLIST_H

#include <functional>
#include <string>
#include <vector>

#include <qelchrono/InterchangeMarker.h>

namespace qelchrono {
namespace interchange {

// Appends a marker a reader found: a negative duration becomes the span it
// covers (start at its earlier end), a text XMP cannot carry (invalid
// UTF-8, a NUL or another control character but tab and line breaks) is
// refused at `where`, and a list that would pass
// InterchangeImport::kMaxMarkers is refused at `where`.
void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker, const std::string& where);
// The checks and the change AppendMarker makes, on a marker already in a
// list.
void CheckMarker(InterchangeMarker& marker, const std::function<std::string()>& where);
// The same with the place named only when it is needed (some readers take
// time to name a place).
void AppendMarker(std::vector<InterchangeMarker>& markers, InterchangeMarker&& marker,
                  const std::function<std::string()>& where);

}  // namespace interchange
}  // namespace qelchrono

#endif
