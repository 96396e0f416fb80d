#ifndef QELCHRONO_INTERCHANGE_TIMECODE_H
#define QELCHRONO_INTERCHANGE_TIMECODE_H

// SMPTE timecode of frame counts, as CMX 3600 lists write it: HH:MM:SS:FF,
// drop-frame ("HH:MM:SS;FF") for the rates N*30000/1001.

#include <cstdint>
#include <string>

#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

bool IsDropFrame(FrameRate rate);
// Frames per timecode second: the rate rounded to a whole number (>= 1).
std::int64_t NominalFramesPerSecond(FrameRate rate);
// Frames from 0 (clamped to 0 .. the last frame of 99:59:59).
std::string FormatTimecode(std::int64_t frames, FrameRate rate);
// "HH:MM:SS:FF" or with ';' or '.' before the frames; false when the text
// is no timecode or a field is out of range for the rate.
bool ParseTimecode(const std::string& text, FrameRate rate, std::int64_t* frames);
// Frames from 0 counted straight (no frames dropped, ':' throughout) even at
// a drop-frame rate: the form of an EDL's locator and M2 timecodes, which
// OpenTimelineIO's CMX 3600 reader takes only with ':'.
std::string FormatFrameCount(std::int64_t frames, FrameRate rate);
// A timecode as its separator says: ';' or '.' before the frames counts
// drop-frame at a drop-frame rate, ':' counts straight.
bool ParseTimecodeAsWritten(const std::string& text, FrameRate rate, std::int64_t* frames);

}  // namespace interchange
}  // namespace qelchrono

#endif
