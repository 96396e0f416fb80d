/*
 * Converts between int64 ticks, frame counts at a rational rate, and rates or times held as
 * doubles. Products are formed in Wide before dividing, since ticks times a rate can pass int64.
 * Results out of range are clamped where ticks and frames convert, and refused with false where a
 * double is read.
 */
#include "interchange/RationalTicks.h"

#include <cmath>
#include <numeric>

#include "time/TickArithmetic.h"

namespace qelchrono {
namespace interchange {

using ticks::Wide;


std::int64_t FramesFloor(std::int64_t ticks, FrameRate rate) {
  const Wide scaled = static_cast<Wide>(ticks) * rate.numerator;
  const Wide unit = static_cast<Wide>(rate.denominator) * kTicksPerSecond;
  Wide frames = scaled / unit;
  // Division truncates toward zero, so a negative time with a remainder goes one lower: -1.5
  // frames gives -1, then -2.
  if (scaled % unit != 0 && scaled < 0) --frames;
  return ticks::Clamped(frames);
}

std::int64_t TicksOfFrames(std::int64_t frames, FrameRate rate) {
  const Wide scaled = static_cast<Wide>(frames) * rate.denominator * kTicksPerSecond;
  // Rounds to the nearest tick, halves away from zero: with numerator 24, a scaled 36 gives (36 +
  // 12) / 24 = 2.
  const Wide half = rate.numerator / 2;
  return ticks::Clamped(scaled >= 0 ? (scaled + half) / rate.numerator : (scaled - half) / rate.numerator);
}

std::string RationalSeconds(std::int64_t ticks) {
  if (ticks == 0) return "0s";
  const std::int64_t divisor = std::gcd(ticks, kTicksPerSecond);
  const std::int64_t numerator = ticks / divisor;
  const std::int64_t denominator = kTicksPerSecond / divisor;
  if (denominator == 1) return std::to_string(numerator) + "s";
  return std::to_string(numerator) + "/" + std::to_string(denominator) + "s";
}

bool RateFromDouble(double value, FrameRate* rate) {
  if (!std::isfinite(value) || value <= 0 || value > 1e13) return false;
  const double whole = std::round(value);
  // From 5e8 up the tolerance is at least a half, so every such rate ends here and the products
  // below stay within int64.
  if (whole >= 1 && std::fabs(value - whole) <= 1e-9 * value) {
    *rate = FrameRate{static_cast<std::int64_t>(whole), 1};
    return true;
  }
  // 23.976023976 gives 24 and becomes 24000/1001; 29.97 is too far from 30000/1001 and ends below
  // as 2997/100.
  const double ntsc = std::round(value * 1001.0 / 1000.0);
  if (ntsc >= 1 && std::fabs(value - ntsc * 1000.0 / 1001.0) <= 1e-9 * value) {
    *rate = FrameRate{static_cast<std::int64_t>(ntsc) * 1000, 1001};
    return true;
  }
  const double millionths = std::round(value * 1e6);
  if (millionths < 1) return false;
  std::int64_t numerator = static_cast<std::int64_t>(millionths);
  std::int64_t denominator = 1000000;
  const std::int64_t divisor = std::gcd(numerator, denominator);
  *rate = FrameRate{numerator / divisor, denominator / divisor};
  return true;
}

bool TicksFromRationalTime(double value, FrameRate rate, std::int64_t* ticks) {
  if (!std::isfinite(value)) return false;
  const double whole = std::round(value);
  // Below 2^53 (about 9.007e15) a double holds each whole number exactly.
  if (whole == value && std::fabs(whole) < 9.0e15) {
    // Whole frame counts go through integers so that no tick is lost.
    const Wide scaled = static_cast<Wide>(static_cast<std::int64_t>(whole)) * rate.denominator * kTicksPerSecond;
    const Wide result = scaled / rate.numerator;
    const Wide rest = scaled % rate.numerator;
    Wide rounded = result;
    // The remainder has the sign of scaled: -7 / 2 gives -3 rest -1, then -4.
    if (2 * (rest < 0 ? -rest : rest) >= rate.numerator) rounded += scaled < 0 ? -1 : 1;
    if (rounded > ticks::kInt64Max - 1 || rounded < -ticks::kInt64Max) return false;
    *ticks = static_cast<std::int64_t>(rounded);
    return true;
  }
  const long double exact = static_cast<long double>(value) * rate.denominator * kTicksPerSecond / rate.numerator;
  // Checked before llround, whose result is unspecified beyond its range.
  if (!(std::fabs(exact) < 9.2e18L)) return false;
  *ticks = static_cast<std::int64_t>(std::llround(exact));
  return true;
}

}  // namespace interchange
}  // namespace qelchrono
