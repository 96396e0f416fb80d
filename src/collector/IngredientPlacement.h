#ifndef QELCHRONO_COLLECTOR_INGREDIENTPLACEMENT_H
#define QELCHRONO_COLLECTOR_INGREDIENTPLACEMENT_H

// Where an ingredient lands on the top time line, computed from its parts
// and the mapping, own range and window of the document that holds it.

#include <cstdint>
#include <optional>

#include "collector/TimeMapping.h"

namespace qelchrono {
namespace collector {

// The ingredient's "fromPart" (the stretch used, in its own time) and
// "toPart" (where that stretch lies in the holding document), in ticks.
// Absent parts are 0 with an unspecified duration.
struct IngredientParts {
  std::int64_t fromStart = 0;
  std::int64_t fromDuration = kUnspecified;
  std::int64_t toStart = 0;
  std::int64_t toDuration = kUnspecified;
};

struct IngredientPlacement {
  // The parts after reversal and after each unspecified duration took the
  // other one's.
  IngredientParts parts;
  // How the ingredient's own time maps onto the top time line.
  DocumentMapping mapping;
  // Its mapped stretch (at least one tick long) and the window its own walk
  // collects in: that stretch within the holding document's window.
  TickSpan span;
  TickWindow window;
  // The end of the to part on the top time line (names the visit).
  std::int64_t toEndOnTop = kUnspecified;
};

// The placement, or nothing when the mapped stretch misses the holder's own
// range or its window. `reversed` is a "linear-reversed" part mapping.
std::optional<IngredientPlacement> PlaceIngredient(IngredientParts parts, bool reversed,
                                                   const DocumentMapping& holder, const TickSpan& holderRange,
                                                   const TickWindow& holderWindow);

}  // namespace collector
}  // namespace qelchrono

#endif
