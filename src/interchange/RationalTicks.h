#ifndef QELCHRONO_INTERCHANGE_RATIONALTICKS_H
#define QELCHRONO_INTERCHANGE_RATIONALTICKS_H

// Frame rates and tick times as the interchange formats need them: whole
// frame checks, frame counts, exact rational seconds.

#include <cstdint>
#include <string>

#include <qelchrono/FrameRate.h>
#include <qelmediatypes/TickTime.h>

namespace qelchrono {
namespace interchange {

constexpr std::int64_t kTicksPerSecond = qelmediatypes::TickTime::kTicksPerSecond;

using qelchrono::FrameRate;

constexpr FrameRate kTickRate{kTicksPerSecond, 1};

// True when `ticks` is a whole number of frames of `rate`.
using qelchrono::IsWholeFrames;
// Frames of `rate` in `ticks`, rounded toward negative infinity.
std::int64_t FramesFloor(std::int64_t ticks, FrameRate rate);
// Ticks of `frames` frames, rounded to the nearest tick; exact when the
// frame length is a whole number of ticks.
std::int64_t TicksOfFrames(std::int64_t frames, FrameRate rate);
// "N/Ds" in lowest terms, or "Ns" for whole seconds ("0s" for zero).
std::string RationalSeconds(std::int64_t ticks);
// A rate written as a double (OpenTimelineIO's form) back as a fraction:
// N/1, N*1000/1001 and the tick rate are recognised exactly; other values
// are kept to a millionth. False for non-finite or non-positive values.
bool RateFromDouble(double value, FrameRate* rate);
// A time given as a value at a rate (both doubles) in ticks, rounded to the
// nearest tick; false when it lies outside the tick range or is not finite.
bool TicksFromRationalTime(double value, FrameRate rate, std::int64_t* ticks);

}  // namespace interchange
}  // namespace qelchrono

#endif
