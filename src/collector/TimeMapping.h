#ifndef QELCHRONO_COLLECTOR_TIMEMAPPING_H
#define QELCHRONO_COLLECTOR_TIMEMAPPING_H

// The collector's window on the top time line and its clipping, on top of
// the core stretch types.

#include <qelchrono/TickRange.h>

#include <algorithm>
#include <cstdint>

namespace qelchrono {
namespace collector {

// The window being collected as [lo, hi) with lo <= hi. A negative duration
// counts backwards from the start; a window reaching INT64_MAX runs to the
// end of time.
inline TickSpan WindowFromStartAndDuration(std::int64_t start, std::int64_t duration) {
  const TickRange forward = TickRange{start, duration}.Forward();
  const std::int64_t room = ticks::SaturatingSubtract(kTickUnspecified, forward.start);
  return TickSpan{forward.start, forward.duration >= room ? kTickUnspecified
                                                          : ticks::SaturatingAdd(forward.start, forward.duration)};
}

// A mapped time clipped first to the document's own range, then to the
// window: raised to both lower bounds, then lowered to the upper ones.
inline std::int64_t ClipToRangeAndWindow(std::int64_t t, const TickSpan& range, const TickSpan& window) {
  t = std::max(t, range.lo);
  t = std::max(t, window.lo);
  t = std::min(t, range.hi);
  return std::min(t, window.hi);
}

}  // namespace collector
}  // namespace qelchrono

#endif
