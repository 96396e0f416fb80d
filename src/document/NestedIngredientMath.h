#ifndef QELCHRONO_DOCUMENT_NESTEDINGREDIENTMATH_H
#define QELCHRONO_DOCUMENT_NESTEDINGREDIENTMATH_H

// The scaling steps of the nested ingredient walk on top of the saturating
// tick helpers. The walk maps times read from files that may hold any int64;
// every addition, subtraction and double-to-int64 cast is clamped on its own
// to [INT64_MIN, INT64_MAX], so a hostile value yields an extreme time
// instead of undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

#include <qelchrono/SaturatingTicks.h>

namespace qelchrono {
namespace walkmath {

using ticks::SaturatingAdd;
using ticks::SaturatingCast;
using ticks::SaturatingSubtract;

// -INT64_MIN does not fit: it becomes INT64_MAX.
inline std::int64_t Negate(std::int64_t a) {
  return a == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -a;
}

// value x factor truncated toward zero; exact (no trip through double) when
// the factor is 1.0.
inline std::int64_t Scale(std::int64_t value, double factor) {
  if (factor == 1.0) {
    return value;
  }
  return SaturatingCast(static_cast<double>(value) * factor);
}

// value / divisor truncated toward zero; exact when the divisor is 1.0. A
// zero or NaN divisor gives what IEEE division followed by SaturatingCast
// gives (0 for 0 / 0 and for NaN, else the extreme of the quotient's sign)
// without dividing.
inline std::int64_t Divide(std::int64_t value, double divisor) {
  if (divisor == 1.0) {
    return value;
  }
  if (std::isnan(divisor) || (divisor == 0.0 && value == 0)) {
    return 0;
  }
  if (divisor == 0.0) {
    return (value > 0) != std::signbit(divisor) ? std::numeric_limits<std::int64_t>::max()
                                                 : std::numeric_limits<std::int64_t>::min();
  }
  return SaturatingCast(static_cast<double>(value) / divisor);
}

// a / b as doubles; b == 0 gives the IEEE result (NaN for 0 / 0, else an
// infinity of a's sign) without dividing.
inline double Ratio(std::int64_t a, std::int64_t b) {
  if (b == 0) {
    if (a == 0) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    return a > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  }
  return static_cast<double>(a) / static_cast<double>(b);
}

}  // namespace walkmath
}  // namespace qelchrono

#endif
