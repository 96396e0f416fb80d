// Placements read from ingredient parts, and their composition onto the top
// time line.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include <qelchrono/Placement.h>
#include <qelchrono/TickRange.h>

namespace {

using qelchrono::Placement;
using qelchrono::TickRange;

// The last test pins this value to INT64_MAX: a product that clamps there, less 10, must equal
// kOpen - 10.
constexpr std::int64_t kOpen = qelchrono::kTickUnspecified;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Placement, FromPartsAppliesReversalDefaultsAndTheZeroLengthRule) {
  struct Case {
    const char* what;
    TickRange from;
    TickRange to;
    bool reversed;
    TickRange wantFrom;
    TickRange wantTo;
    // To duration over from duration, so 10 ticks onto 20 give 2.0; the minus sign carries the
    // direction.
    double wantRatio;
  };
  // A reversed from part starts at its end and counts back: {0, 10} becomes {10, -10}. When it is
  // open there is no end to start from, so the to part turns instead: {100, 20} becomes {120,
  // -20}, and with both durations at -20 the ratio stays 1.0.
  const Case cases[] = {
      {"both given", {0, 10}, {100, 20}, false, {0, 10}, {100, 20}, 2.0},
      {"equal durations", {5, 10}, {100, 10}, false, {5, 10}, {100, 10}, 1.0},
      {"open to part takes the from duration", {5, 10}, {100, kOpen}, false, {5, 10}, {100, 10}, 1.0},
      {"open from part takes the to duration", {0, kOpen}, {100, 8}, false, {0, 8}, {100, 8}, 1.0},
      {"both open", {0, kOpen}, {0, kOpen}, false, {0, kOpen}, {0, kOpen}, 1.0},
      {"zero-length from part maps one to one", {1, 0}, {10, 5}, false, {1, 5}, {10, 5}, 1.0},
      {"zero-length from part, open to part", {1, 0}, {10, kOpen}, false, {1, 0}, {10, 0}, 1.0},
      {"zero-length to part squeezes", {0, 10}, {10, 0}, false, {0, 10}, {10, 0}, 0.0},
      {"reversed turns the from part round", {0, 10}, {100, 20}, true, {10, -10}, {100, 20}, -2.0},
      {"reversed open from part turns the to part", {0, kOpen}, {100, 20}, true, {0, -20}, {120, -20}, 1.0},
      {"reversed, both open", {3, kOpen}, {4, kOpen}, true, {3, kOpen}, {4, kOpen}, 1.0},
  };
  for (const Case& c : cases) {
    const Placement placement = Placement::FromParts(c.from, c.to, c.reversed);
    EXPECT_EQ(placement.From(), c.wantFrom) << c.what;
    EXPECT_EQ(placement.To(), c.wantTo) << c.what;
    EXPECT_EQ(placement.Ratio(), c.wantRatio) << c.what;
    EXPECT_EQ(placement.IsReversed(), c.wantRatio < 0) << c.what;
  }
  // Speed is source time per target time, 10 / 20, without the direction. A to part of length zero
  // gives 1.0 instead of a division by zero.
  EXPECT_EQ(Placement::FromParts({0, 10}, {0, 20}, false).Speed(), 0.5);
  EXPECT_EQ(Placement::FromParts({0, 10}, {0, 20}, true).Speed(), 0.5);
  EXPECT_EQ(Placement::FromParts({0, 10}, {0, 0}, false).Speed(), 1.0);
}

TEST(Placement, ComposesOntoTheTopTimeLine) {
  // B's 0 ... 20 s at A's 100 ... 120 s; C's 0 ... 5 s stretched over B's
  // 2 ... 12 s. C's 3 s lies at B's 8 s and at A's 108 s.
  const Placement bInA = Placement::FromParts({0, 20}, {100, 20}, false);
  const Placement cInB = Placement::FromParts({0, 5}, {2, 10}, false);
  // The outer placement is applied to the inner one. Ratios multiply, 1 * 2, and C's start goes
  // through both: 0 to 2 to 102.
  const Placement cInA = bInA.AppliedTo(cInB);
  EXPECT_EQ(cInB.AppliedTo(3), 8);
  EXPECT_EQ(cInA.AppliedTo(3), 108);
  EXPECT_EQ(cInA.AppliedTo(3), bInA.AppliedTo(cInB.AppliedTo(3)));
  EXPECT_EQ(cInA.From(), (TickRange{0, 5}));
  EXPECT_EQ(cInA.To(), (TickRange{102, 10}));
  EXPECT_EQ(cInA.Ratio(), 2.0);
  EXPECT_EQ(cInA.MappedEnd(), 112);
  EXPECT_EQ(cInA.AppliedTo(TickRange{1, 2}), (TickRange{104, 4}));
  EXPECT_EQ(cInA.AppliedTo(TickRange{1, kOpen}), (TickRange{104, kOpen}));
  EXPECT_EQ(cInA.SourceTimeOf(108), 3);

  // Reversed inside scaled: the directions multiply.
  const Placement backwards = bInA.AppliedTo(Placement::FromParts({0, 10}, {0, 5}, true));
  // The inner ratio is -5 / 10, so source 10 lands at B's 0 and A's 100, and source 0 at B's 5 and
  // A's 105.
  EXPECT_TRUE(backwards.IsReversed());
  EXPECT_EQ(backwards.AppliedTo(10), 100);
  EXPECT_EQ(backwards.AppliedTo(0), 105);
  EXPECT_EQ(backwards.Speed(), 2.0);

  // The identity leaves a placement as it is.
  EXPECT_EQ(Placement().AppliedTo(cInB).AppliedTo(3), 8);
}

TEST(Placement, ExtremeTimesSaturateAndUnspecifiedStaysUnspecified) {
  const Placement scaled(TickRange{0, kOpen}, TickRange{-10, kOpen}, 3.0);
  EXPECT_EQ(scaled.AppliedTo(kOpen), kOpen);
  // The product clamps to INT64_MAX before the offset of -10 is added. Clamping just the final sum
  // would give kOpen.
  EXPECT_EQ(scaled.AppliedTo(kOpen - 1), kOpen - 10);
  EXPECT_EQ(scaled.AppliedTo(kMin), kMin);
  EXPECT_EQ(scaled.MappedEnd(), kOpen);
  // The source end, kOpen - 5 + 10, runs past the largest tick and so counts as open.
  EXPECT_EQ(Placement(TickRange{kOpen - 5, 10}, TickRange{0, kOpen}, 1.0).MappedEnd(), kOpen);

  // Back from a squeezed placement: the target start itself, else an end.
  const Placement squeezed(TickRange{0, 10}, TickRange{50, 0}, 0.0);
  // A ratio of 0 has no inverse, so these results are chosen by comparing with the target start.
  EXPECT_EQ(squeezed.SourceTimeOf(50), 0);
  EXPECT_EQ(squeezed.SourceTimeOf(51), kOpen);
  EXPECT_EQ(squeezed.SourceTimeOf(49), kMin);
}

}  // namespace
