#ifndef QELCHRONO_SATURATINGTICKS_H
#define QELCHRONO_SATURATINGTICKS_H

// Tick arithmetic that never overflows, and the unspecified time.
//
// Overflow policy: every helper clamps its own result to
// [INT64_MIN, INT64_MAX] at that step, so a chain of them gives the same
// answer on every platform and no input read from a file can cause
// undefined behaviour.
//
// kTickUnspecified (INT64_MAX, "maximum" in time texts) is the unspecified
// time and the open-ended duration. Its identities, which follow from the
// clamping:
//   SaturatingAdd(kTickUnspecified, d)  == kTickUnspecified  for every d >= 0
//   SaturatingAdd(t, kTickUnspecified)  == kTickUnspecified  for every t >= 0
//   SaturatingNegate(INT64_MIN)         == kTickUnspecified
//   SaturatingCast(x)                   == kTickUnspecified  for every x >= 2^63
// so a sum or scaled time that leaves the range upwards reads as
// unspecified, like any other INT64_MAX. It is not absorbing downwards:
// kTickUnspecified + d for d < 0 is an ordinary time. Code that must keep an
// unspecified value unspecified (mapping a time onto another time line)
// tests for it first.

#include <cstdint>
#include <limits>

namespace qelchrono {

constexpr std::int64_t kTickUnspecified = std::numeric_limits<std::int64_t>::max();

namespace ticks {

// a + b, clamped to [INT64_MIN, INT64_MAX].
constexpr std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// a - b, clamped to [INT64_MIN, INT64_MAX] (so 0 - INT64_MIN is INT64_MAX).
constexpr std::int64_t SaturatingSubtract(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return difference;
}

// -a; -INT64_MIN does not fit and becomes INT64_MAX.
constexpr std::int64_t SaturatingNegate(std::int64_t a) noexcept { return SaturatingSubtract(0, a); }

// value truncated toward zero, clamped to [INT64_MIN, INT64_MAX]; NaN gives 0.
constexpr std::int64_t SaturatingCast(double value) noexcept {
  // 2^63 is exactly representable; every double below it converts safely.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(value == value)) {
    return 0;
  }
  if (value >= kTwoTo63) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value < -kTwoTo63) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

// value x factor truncated toward zero and clamped; exact (no trip through
// double) when the factor is exactly 1.
constexpr std::int64_t SaturatingScale(std::int64_t value, double factor) noexcept {
  return factor == 1.0 ? value : SaturatingCast(static_cast<double>(value) * factor);
}

}  // namespace ticks
}  // namespace qelchrono

#endif
