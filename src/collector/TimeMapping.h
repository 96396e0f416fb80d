#ifndef QELCHRONO_COLLECTOR_TIMEMAPPING_H
#define QELCHRONO_COLLECTOR_TIMEMAPPING_H

// The small time values the collector composes while it walks a document and
// its nested ingredients: a window on the top time line, an ordered stretch
// with the one-tick rule, and the mapping of one document's own time onto the
// top time line. All sums go through the saturating helpers, so INT64_MAX
// (the unspecified time) absorbs every overflow.

#include <algorithm>
#include <cstdint>
#include <limits>

#include <qelchrono/SaturatingTicks.h>

namespace qelchrono {
namespace collector {

constexpr std::int64_t kUnspecified = std::numeric_limits<std::int64_t>::max();

// t moved from a document's own time onto the top time line: the offset from
// srcStart, scaled (truncated toward zero) unless scale is exactly 1, added to
// dstStart. The unspecified time stays unspecified.
inline std::int64_t MapTickTime(std::int64_t t, std::int64_t srcStart, std::int64_t dstStart, double scale) {
  if (t == kUnspecified) {
    return kUnspecified;
  }
  std::int64_t offset = ticks::SaturatingSubtract(t, srcStart);
  if (scale != 1.0) {
    offset = ticks::SaturatingCast(static_cast<double>(offset) * scale);
  }
  return ticks::SaturatingAdd(dstStart, offset);
}

// The time window being collected: [start, end) with start <= end. A negative
// duration counts backwards from the start; a window reaching INT64_MAX runs
// to the end of time.
struct TickWindow {
  std::int64_t start = 0;
  std::int64_t end = kUnspecified;

  static TickWindow FromStartAndDuration(std::int64_t start, std::int64_t duration) {
    if (duration < 0) {
      start = ticks::SaturatingAdd(start, duration);
      duration = ticks::SaturatingSubtract(0, duration);
    }
    const std::int64_t room = ticks::SaturatingSubtract(kUnspecified, start);
    return TickWindow{start, duration >= room ? kUnspecified : ticks::SaturatingAdd(start, duration)};
  }

  std::int64_t Duration() const { return ticks::SaturatingSubtract(end, start); }
};

// An ordered stretch [lo, hi] between two times, where a zero-length stretch
// counts as one tick long so that it can still overlap something.
struct TickSpan {
  std::int64_t lo = 0;
  std::int64_t hi = 0;

  static TickSpan Between(std::int64_t from, std::int64_t to) {
    if (from == to) {
      to = ticks::SaturatingAdd(to, 1);
    }
    return TickSpan{std::min(from, to), std::max(from, to)};
  }

  // Strict overlap tests, as used for markers and ingredients alike.
  bool Overlaps(const TickSpan& other) const { return hi > other.lo && lo < other.hi; }
  bool Overlaps(const TickWindow& window) const { return hi > window.start && lo < window.end; }
};

// Where one document lies on the top time line: its own time srcStart sits at
// dstStart, the used stretch is srcDuration long in its own time, and its
// times are stretched by scale (negative when reversed).
struct DocumentMapping {
  std::int64_t dstStart = 0;
  std::int64_t srcStart = 0;
  std::int64_t srcDuration = kUnspecified;
  double scale = 1.0;

  std::int64_t Map(std::int64_t t) const { return MapTickTime(t, srcStart, dstStart, scale); }

  // The end of the used stretch on the top time line; unspecified when the
  // stretch is open-ended or its end lies past INT64_MAX.
  std::int64_t DstEnd() const {
    if (srcStart == kUnspecified || srcDuration == kUnspecified ||
        (srcDuration > 0 && srcStart >= ticks::SaturatingSubtract(kUnspecified, srcDuration))) {
      return kUnspecified;
    }
    return Map(ticks::SaturatingAdd(srcStart, srcDuration));
  }
};

// A mapped stretch clipped first to the document's own range, then to the
// window: both ends raised to the lower bounds, then lowered to the upper
// ones.
inline std::int64_t ClipToRangeAndWindow(std::int64_t t, const TickSpan& range, const TickWindow& window) {
  t = std::max(t, range.lo);
  t = std::max(t, window.start);
  t = std::min(t, range.hi);
  return std::min(t, window.end);
}

}  // namespace collector
}  // namespace qelchrono

#endif
