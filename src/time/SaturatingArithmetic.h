#ifndef QELCHRONO_TIME_SATURATINGARITHMETIC_H
#define QELCHRONO_TIME_SATURATINGARITHMETIC_H

// Tick arithmetic that never overflows. Each helper clamps its own result to
// [INT64_MIN, INT64_MAX] at that step, so a chain of them gives the same
// answer on every platform. INT64_MAX is also the unspecified time: a sum
// clamped to it reads as unspecified, like any other INT64_MAX.

#include <cstdint>
#include <limits>

namespace qelchrono {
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

}  // namespace ticks
}  // namespace qelchrono

#endif
