#ifndef QELCHRONO_TICKRANGE_H
#define QELCHRONO_TICKRANGE_H

// The two stretch types of the library.
//
// TickRange is a stretch as XMP stores it: a start and a signed duration in
// ticks (a part string such as "time:5d10" reads as {5 s, 10 s}).
// - duration >= 0: from start forward to End() = start + duration;
// - duration < 0: a stretch run backwards, from start back to End(); the
//   same ticks as Reversed(), which starts at the other end;
// - duration kTickUnspecified: open-ended, running to the end of time;
// - start kTickUnspecified: the start is unknown, and so is the end.
// An absent part reads as {0, kTickUnspecified}: the whole time line.
//
// TickSpan is an ordered stretch [lo, hi], used for overlap tests. A span
// made with Between() from two equal times is one tick long, so that a
// zero-length stretch can still overlap something; overlaps are strict on
// both ends.

#include <algorithm>
#include <cstdint>
#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/SaturatingTicks.h>

namespace qelchrono {

struct TickRange {
  std::int64_t start = 0;
  std::int64_t duration = kTickUnspecified;

  bool IsOpenEnded() const { return duration == kTickUnspecified; }

  // The end; kTickUnspecified when the start is unknown, the range is
  // open-ended, or the end would lie at or past INT64_MAX.
  std::int64_t End() const {
    if (start == kTickUnspecified || duration == kTickUnspecified) {
      return kTickUnspecified;
    }
    return ticks::SaturatingAdd(start, duration);
  }

  // The same stretch from its other end, with the duration negated.
  TickRange Reversed() const {
    return TickRange{ticks::SaturatingAdd(start, duration), ticks::SaturatingNegate(duration)};
  }

  // The stretch counted forward: Reversed() when the duration is negative.
  TickRange Forward() const { return duration < 0 ? Reversed() : *this; }

  bool operator==(const TickRange& other) const { return start == other.start && duration == other.duration; }
  bool operator!=(const TickRange& other) const { return !(*this == other); }
};

struct TickSpan {
  std::int64_t lo = 0;
  std::int64_t hi = 0;

  // The two times in order, the later one a tick on when they are equal.
  static TickSpan Between(std::int64_t from, std::int64_t to) {
    if (from == to) {
      to = ticks::SaturatingAdd(to, 1);
    }
    return TickSpan{std::min(from, to), std::max(from, to)};
  }

  // The two times in order, as they are.
  static TickSpan Ordered(std::int64_t from, std::int64_t to) {
    return TickSpan{std::min(from, to), std::max(from, to)};
  }

  bool Overlaps(const TickSpan& other) const { return hi > other.lo && lo < other.hi; }

  // t raised to lo, then lowered to hi.
  std::int64_t Clamp(std::int64_t t) const { return std::min(std::max(t, lo), hi); }
};

// A part string ("time:5d10", "time:25f25r125f25", "") as a range, every
// time read at 1/1 unless the text gives a rate, with kTickUnspecified as
// the unspecified duration; *path (when given) receives the part's path.
// Without times the range is {0, kTickUnspecified}.
QELCHRONO_API TickRange ParsePartTimes(const std::string& part, std::string* path = nullptr);

}  // namespace qelchrono

#endif
