#ifndef QELCHRONO_TIME_TICKARITHMETIC_H
#define QELCHRONO_TIME_TICKARITHMETIC_H

// Helpers for the tick conversions: which frame rates and tick rates are
// usable, magnitudes of signed values and 128-bit intermediates for the few
// steps whose int64 form would overflow.

#include <cstdint>
#include <limits>

namespace qelchrono {
namespace ticks {

// 128-bit intermediates (a GCC/Clang extension; __extension__ keeps
// -Wpedantic quiet about it).
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Frame rates with a zero or negative numerator or denominator have no
// meaning (and would divide by zero); the conversions count them as 1/1.
inline bool IsUsableRate(std::int64_t numerator, std::int64_t denominator) {
  return numerator > 0 && denominator > 0;
}

// |value| without overflow: |INT64_MIN| is 2^63, which int64 cannot hold.
inline std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                   : static_cast<std::uint64_t>(value);
}

// A magnitude clamped to INT64_MAX, given the sign: the result lies in
// [-INT64_MAX, INT64_MAX].
inline std::int64_t SignedClamped(UWide magnitude, bool negative) {
  const std::int64_t clamped =
      magnitude > static_cast<UWide>(kInt64Max) ? kInt64Max : static_cast<std::int64_t>(magnitude);
  return negative ? -clamped : clamped;
}

// An exact signed value clamped to [-INT64_MAX, INT64_MAX].
inline std::int64_t Clamped(Wide value) {
  if (value > kInt64Max) {
    return kInt64Max;
  }
  if (value < -kInt64Max) {
    return -kInt64Max;
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace ticks
}  // namespace qelchrono

#endif
