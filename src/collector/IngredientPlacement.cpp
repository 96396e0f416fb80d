#include "collector/IngredientPlacement.h"

#include <algorithm>

namespace qelchrono {
namespace collector {
namespace {

// A stretch running backwards: start at its other end, negative duration.
void Reverse(std::int64_t* start, std::int64_t* duration) {
  *start = ticks::SaturatingAdd(*start, *duration);
  *duration = ticks::SaturatingSubtract(0, *duration);
}

}  // namespace

std::optional<IngredientPlacement> PlaceIngredient(IngredientParts parts, bool reversed,
                                                   const DocumentMapping& holder, const TickSpan& holderRange,
                                                   const TickWindow& holderWindow) {
  if (reversed) {
    if (parts.fromDuration != kUnspecified) {
      Reverse(&parts.fromStart, &parts.fromDuration);
    } else if (parts.toDuration != kUnspecified) {
      Reverse(&parts.toStart, &parts.toDuration);
    }
  }

  // One unspecified duration takes the other's; the ratio stretches the from
  // part onto the to part. A zero-length from part has no ratio to speak of
  // (and would divide by zero): it maps one to one.
  if (parts.toDuration == kUnspecified) {
    parts.toDuration = parts.fromDuration;
  }
  if (parts.fromDuration == kUnspecified) {
    parts.fromDuration = parts.toDuration;
  }
  double ratio = 1.0;
  if (parts.toDuration != kUnspecified && parts.toDuration != parts.fromDuration && parts.fromDuration != 0) {
    ratio = static_cast<double>(parts.toDuration) / static_cast<double>(parts.fromDuration);
  }

  IngredientPlacement placement;
  placement.parts = parts;
  // ratio x scale is exactly scale when ratio is 1.
  placement.mapping = DocumentMapping{holder.Map(parts.toStart), parts.fromStart, parts.fromDuration,
                                      ratio * holder.scale};
  placement.span = TickSpan::Between(placement.mapping.dstStart, placement.mapping.DstEnd());
  // An ingredient outside the holder's range or outside the window adds
  // nothing: the same strict tests as for markers.
  if (!placement.span.Overlaps(holderRange) || !placement.span.Overlaps(holderWindow)) {
    return std::nullopt;
  }
  // Handed on as a start and a duration, like every window.
  const std::int64_t windowStart = std::max(placement.span.lo, holderWindow.start);
  const std::int64_t windowEnd = std::min(placement.span.hi, holderWindow.end);
  placement.window =
      TickWindow::FromStartAndDuration(windowStart, ticks::SaturatingSubtract(windowEnd, windowStart));
  placement.toEndOnTop = holder.Map(ticks::SaturatingAdd(parts.toStart, parts.toDuration));
  return placement;
}

}  // namespace collector
}  // namespace qelchrono
