/*
 * Tests frame rates kept as a numerator and denominator, using integers only so that nothing is
 * lost to rounding.
 */
#include <qelchrono/FrameRate.h>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {
namespace {
__extension__ typedef __int128 Int128;
}  // namespace

bool IsWholeFrames(std::int64_t ticks, FrameRate rate) {
  if (!rate.IsSet()) return false;
  // The products can exceed 64 bits, hence Int128. At 24/1, half a second is 12 whole frames.
  return static_cast<Int128>(ticks) * rate.numerator %
             (static_cast<Int128>(rate.denominator) * XMPDocOpsTemporal::kTicksPerSecond) ==
         0;
}

bool IsDropFrameRate(FrameRate rate) {
  // 30000/1001 and 60000/1001 pass; 24000/1001 does not.
  return rate.IsSet() && rate.denominator == 1001 && rate.numerator % 30000 == 0;
}

}  // namespace qelchrono
