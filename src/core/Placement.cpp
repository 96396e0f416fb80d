/*
 * Maps times from a stretch of a document's own time to its place on another time line, using a
 * start on either side and a signed ratio. FromParts works out the ratio, AppliedTo goes forward,
 * SourceTimeOf goes back, and applying one placement to another chains nested levels.
 */
#include <qelchrono/Placement.h>

#include <cmath>
#include <limits>

namespace qelchrono {

Placement Placement::FromParts(const TickRange& fromPart, const TickRange& toPart, bool reversed) {
  TickRange from = fromPart;
  TickRange to = toPart;
  if (reversed) {
    if (!from.IsOpenEnded()) {
      from = from.Reversed();
    } else if (!to.IsOpenEnded()) {
      to = to.Reversed();
    }
  }
  if (to.IsOpenEnded()) {
    to.duration = from.duration;
  }
  // An open-ended source, or a single source instant, stands for as much
  // source time as the target holds: one to one.
  if (from.IsOpenEnded() || from.duration == 0) {
    from.duration = to.duration;
  }
  double ratio = 1.0;
  // A source of 0 has taken the target's duration by now, so it is still 0 only when the target is
  // 0 too; the two are then equal and the division is skipped. A source of 100 on a target of 250
  // gives 2.5.
  if (!to.IsOpenEnded() && to.duration != from.duration) {
    ratio = static_cast<double>(to.duration) / static_cast<double>(from.duration);
  }
  return Placement(from, to, ratio);
}

double Placement::Speed() const {
  if (m_ratio == 0.0) {
    return 1.0;
  }
  return 1.0 / std::fabs(m_ratio);
}

std::int64_t Placement::AppliedTo(std::int64_t time) const {
  if (time == kTickUnspecified) {
    return kTickUnspecified;
  }
  const std::int64_t offset = ticks::SaturatingScale(ticks::SaturatingSubtract(time, m_from.start), m_ratio);
  return ticks::SaturatingAdd(m_to.start, offset);
}

TickRange Placement::AppliedTo(const TickRange& range) const {
  const std::int64_t start = AppliedTo(range.start);
  const std::int64_t end = range.End();
  if (end == kTickUnspecified) {
    return TickRange{start, kTickUnspecified};
  }
  // Under a negative ratio the end lands before the start and the duration turns negative: 10 to
  // 30 at ratio -1, from 0 onto 100, gives start 90 and duration -20.
  return TickRange{start, ticks::SaturatingSubtract(AppliedTo(end), start)};
}

Placement Placement::AppliedTo(const Placement& inner) const {
  // ratio x 1 is exactly ratio, so an unscaled level leaves the scale as it is.
  return Placement(inner.m_from, AppliedTo(inner.m_to), inner.m_ratio * m_ratio);
}

std::int64_t Placement::MappedEnd() const {
  const std::int64_t end = m_from.End();
  return end == kTickUnspecified ? kTickUnspecified : AppliedTo(end);
}

// Undoes AppliedTo for a single time: from start 10 onto start 100 at ratio 2, time 140 gives 10 +
// 40 / 2 = 30.
std::int64_t Placement::SourceTimeOf(std::int64_t time) const {
  const std::int64_t offset = ticks::SaturatingSubtract(time, m_to.start);
  std::int64_t sourceOffset = offset;
  if (m_ratio != 1.0) {
    if (std::isnan(m_ratio) || (m_ratio == 0.0 && offset == 0)) {
      sourceOffset = 0;
    } else if (m_ratio == 0.0) {
      // Dividing by a zero ratio would run to infinity, so the offset goes to the limit on the
      // side given by the signs of offset and ratio.
      sourceOffset = (offset > 0) != std::signbit(m_ratio) ? std::numeric_limits<std::int64_t>::max()
                                                           : std::numeric_limits<std::int64_t>::min();
    } else {
      sourceOffset = ticks::SaturatingCast(static_cast<double>(offset) / m_ratio);
    }
  }
  return ticks::SaturatingAdd(m_from.start, sourceOffset);
}

}  // namespace qelchrono
