#ifndef QELCHRONO_FRAMERATE_H
#define QELCHRONO_FRAMERATE_H

// A frame rate as an exact ratio of frames to seconds (25/1, 30000/1001;
// the tick rate 254016000000/1 counts in ticks). 0/0 is "no rate".

#include <cstdint>

#include <qelchrono/Export.h>

namespace qelchrono {

struct FrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 0;
  bool IsSet() const noexcept { return numerator > 0 && denominator > 0; }
  // Frames a second as a double (inexact).
  double AsDouble() const noexcept { return static_cast<double>(numerator) / static_cast<double>(denominator); }
  friend bool operator==(const FrameRate& a, const FrameRate& b) noexcept {
    return a.numerator == b.numerator && a.denominator == b.denominator;
  }
  friend bool operator!=(const FrameRate& a, const FrameRate& b) noexcept { return !(a == b); }
};

// True when the tick count is a whole number of frames at the rate (false
// at an unset rate).
QELCHRONO_API bool IsWholeFrames(std::int64_t ticks, FrameRate rate);

// True when the rate is one whose timecode is written drop-frame (N*30000/1001).
QELCHRONO_API bool IsDropFrameRate(FrameRate rate);

}  // namespace qelchrono

#endif
