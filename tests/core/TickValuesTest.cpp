// The saturating tick helpers and the time values built on them.

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include <qelchrono/Placement.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/TickRange.h>

#include "collector/TimeMapping.h"

namespace {

using namespace qelchrono::ticks;
using qelchrono::Placement;
using qelchrono::TickRange;
using qelchrono::TickSpan;
using qelchrono::collector::WindowFromStartAndDuration;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// t from a time line where srcStart lies at dstStart, scaled.
std::int64_t MapTickTime(std::int64_t t, std::int64_t srcStart, std::int64_t dstStart, double scale) {
  return Placement(TickRange{srcStart, kMax}, TickRange{dstStart, kMax}, scale).AppliedTo(t);
}

// The end of srcStart ... + srcDuration placed at dstStart.
std::int64_t DstEnd(std::int64_t dstStart, std::int64_t srcStart, std::int64_t srcDuration, double scale) {
  return Placement(TickRange{srcStart, srcDuration}, TickRange{dstStart, kMax}, scale).MappedEnd();
}

TEST(SaturatingArithmetic, EachStepClampsItsOwnResult) {
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(SaturatingAdd(kMax, kMin), -1);
  EXPECT_EQ(SaturatingAdd(-5, 3), -2);
  EXPECT_EQ(SaturatingSubtract(kMax, -1), kMax);
  EXPECT_EQ(SaturatingSubtract(0, kMin), kMax);
  EXPECT_EQ(SaturatingSubtract(kMin, 1), kMin);
  EXPECT_EQ(SaturatingSubtract(kMax, kMax), 0);
  // Clamping per step: (MAX + 1) - 1 is MAX - 1, not MAX.
  EXPECT_EQ(SaturatingSubtract(SaturatingAdd(kMax, 1), 1), kMax - 1);

  EXPECT_EQ(SaturatingCast(1e30), kMax);
  EXPECT_EQ(SaturatingCast(-1e30), kMin);
  EXPECT_EQ(SaturatingCast(9223372036854775808.0), kMax);
  EXPECT_EQ(SaturatingCast(-9223372036854775808.0), kMin);
  EXPECT_EQ(SaturatingCast(HUGE_VAL), kMax);
  EXPECT_EQ(SaturatingCast(-HUGE_VAL), kMin);
  EXPECT_EQ(SaturatingCast(std::nan("")), 0);
  EXPECT_EQ(SaturatingCast(-2.9), -2);
  EXPECT_EQ(SaturatingCast(2.9), 2);
  static_assert(SaturatingAdd(kMax, kMax) == kMax, "usable in constant expressions");
}

TEST(TickValues, MapTimeOffsetsScalesAndSaturates) {
  EXPECT_EQ(MapTickTime(kMax, 0, 10, 1.0), kMax);
  EXPECT_EQ(MapTickTime(kMax, 0, 10, -2.0), kMax);
  EXPECT_EQ(MapTickTime(15, 10, 100, 1.0), 105);
  EXPECT_EQ(MapTickTime(15, 10, 100, 2.0), 110);
  EXPECT_EQ(MapTickTime(15, 10, 100, -1.0), 95);
  // Truncated toward zero.
  EXPECT_EQ(MapTickTime(3, 0, 0, 0.5), 1);
  EXPECT_EQ(MapTickTime(-3, 0, 0, 0.5), -1);
  // A scale above 1 near INT64_MAX, and offsets past either end.
  EXPECT_EQ(MapTickTime(kMax - 1, 0, 0, 3.0), kMax);
  EXPECT_EQ(MapTickTime(kMax - 1, 0, -10, 3.0), kMax - 10);
  EXPECT_EQ(MapTickTime(kMax - 1, -10, 0, 1.0), kMax);
  EXPECT_EQ(MapTickTime(kMin, 1, 0, 1.0), kMin);
  EXPECT_EQ(MapTickTime(kMin + 1, 0, 0, 1e300), kMin);
}

TEST(TickValues, WindowsAreNormalised) {
  struct Case {
    std::int64_t start, duration, wantStart, wantEnd;
  };
  const Case cases[] = {
      {10, 5, 10, 15},
      {20, -10, 10, 20},          // counted backwards from its start
      {0, kMax, 0, kMax},         // to the end of time
      {-50, kMax, -50, kMax},     // INT64_MAX - start saturates
      {kMax - 3, 10, kMax - 3, kMax},
      {kMin + 5, -10, kMin, kMin + 10},  // the start clamps, the duration does not
      {5, kMin, kMin + 5, kMax},         // -INT64_MIN saturates to INT64_MAX
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TickSpan w = WindowFromStartAndDuration(c.start, c.duration);
    EXPECT_EQ(w.lo, c.wantStart) << c.start << " " << c.duration;
    EXPECT_EQ(w.hi, c.wantEnd) << c.start << " " << c.duration;
  }
}

TEST(TickValues, SpansHaveTheOneTickRuleAndOpenEndedMappings) {
  EXPECT_EQ(TickSpan::Between(7, 7).hi, 8);
  EXPECT_EQ(TickSpan::Between(kMax, kMax).hi, kMax);
  EXPECT_EQ(TickSpan::Between(9, 3).lo, 3);
  EXPECT_TRUE(TickSpan::Between(5, 5).Overlaps(TickSpan{5, 6}));
  EXPECT_FALSE(TickSpan::Between(6, 6).Overlaps(TickSpan{5, 6}));

  // Open-ended or past INT64_MAX: unspecified end.
  EXPECT_EQ(DstEnd(0, 0, kMax, 1.0), kMax);
  EXPECT_EQ(DstEnd(0, kMax, 10, 1.0), kMax);
  EXPECT_EQ(DstEnd(0, kMax - 5, 10, 1.0), kMax);
  EXPECT_EQ(DstEnd(100, 10, 5, 2.0), 110);
  EXPECT_EQ(DstEnd(100, 10, -5, 1.0), 95);
}

}  // namespace
