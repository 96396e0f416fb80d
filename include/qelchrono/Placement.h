#ifndef QELCHRONO_PLACEMENT_H
#define QELCHRONO_PLACEMENT_H

// How one time line lies on another: the source stretch From() (an
// ingredient's own time), the target start To().start where From().start
// lands (the holding document's time line, or the top document's), and the
// ratio of target ticks per source ticks (negative when the source runs
// backwards).
//
// A source time t lands at To().start + (t - From().start) x Ratio(), the
// product truncated toward zero and exact when the ratio is exactly 1, each
// step saturating (SaturatingTicks.h); the unspecified time stays
// unspecified.
//
// Placements compose: outer.AppliedTo(inner) places inner's source directly
// on outer's target, with inner's source stretch, its target start mapped
// through outer, and the product of the two ratios. That is how a document
// nested at any depth is placed on the top time line, one rounding per
// mapped time, rather than one rounding per level.

#include <cstdint>

#include <qelchrono/Export.h>
#include <qelchrono/TickRange.h>

namespace qelchrono {

class QELCHRONO_API Placement {
 public:
  // The identity on the whole time line.
  Placement() = default;
  // A placement as given: no reversal, no defaults.
  Placement(TickRange from, TickRange to, double ratio) : m_from(from), m_to(to), m_ratio(ratio) {}

  // The placement an ingredient record states with its from part, to part
  // and part mapping:
  // - reversed ("linear-reversed"): the from part is turned round
  //   (TickRange::Reversed), or the to part when the from part is
  //   open-ended;
  // - an open-ended duration takes the other part's;
  // - the ratio is to duration / from duration; it is 1 when the two are
  //   equal, when both are open-ended, and when the from part is zero
  //   length (a single source instant has no speed: it maps one to one).
  static Placement FromParts(const TickRange& fromPart, const TickRange& toPart, bool reversed);

  const TickRange& From() const { return m_from; }
  const TickRange& To() const { return m_to; }
  double Ratio() const { return m_ratio; }
  bool IsReversed() const { return m_ratio < 0; }
  // Source ticks per target tick, always positive: 1 / |Ratio()|, and 1
  // when the source is squeezed into no time (ratio 0).
  double Speed() const;

  // Where source time t lands on the target time line.
  std::int64_t AppliedTo(std::int64_t time) const;
  // A source range on the target: its start mapped, and its end mapped
  // when it has one (else open-ended).
  TickRange AppliedTo(const TickRange& range) const;
  // inner's source placed on this placement's target (see above).
  Placement AppliedTo(const Placement& inner) const;

  // Where the end of From() lands; kTickUnspecified when From() has no end.
  std::int64_t MappedEnd() const;

  // The source time that lands on target time t: From().start +
  // (t - To().start) / Ratio(), truncated and saturating, exact when the
  // ratio is 1. A zero ratio gives the IEEE result clamped (0 for t at the
  // target start, else the extreme of the quotient's sign).
  std::int64_t SourceTimeOf(std::int64_t time) const;

 private:
  TickRange m_from;
  TickRange m_to{0, kTickUnspecified};
  double m_ratio = 1.0;
};

}  // namespace qelchrono

#endif
