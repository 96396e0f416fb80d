#ifndef QELCHRONO_INTERCHANGE_TIMECODE_H
#define QELCHRONO_INTERCHANGE_TIMECODE_H

// SMPTE timecode of frame counts at a frame rate: HH:MM:SS:FF, drop-frame
// ("HH:MM:SS;FF") for the rates N*30000/1001, for the interchange formats
// (CMX 3600 lists) and for the library's time texts (TimeText.h). The label
// arithmetic is qelmediatypes::TimecodeLabel's, which the media clock shares.

#include <cstdint>
#include <string>

#include <qelmediatypes/TimecodeLabel.h>

#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace interchange {

bool IsDropFrame(FrameRate rate);
// Frames per timecode second: the rate rounded up to a whole number (>= 1);
// 30 for each 30000/1001 of a drop-frame rate.
std::int64_t NominalFramesPerSecond(FrameRate rate);

// A timecode label's fields and what refuses a label (TimecodeLabel.h
// counts them).
using TimecodeFields = qelmediatypes::TimecodeLabel;
using TimecodeFault = qelmediatypes::TimecodeLabel::Fault;

// The label of frame number `frames` (>= 0) from 00:00:00:00, with the
// dropped labels skipped at a drop-frame rate.
TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate);
// The same counted drop-frame only when `dropFrame` (and the rate is one).
TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate, bool dropFrame);

// The frame number of a label (fields.dropFrame: counted drop-frame).
TimecodeFault FramesOfTimecode(const TimecodeFields& fields, FrameRate rate, std::int64_t* frames);

// Frames from 0 (clamped to 0 .. the last frame of 99:59:59) as
// "HH:MM:SS:FF" (";" before the frames at a drop-frame rate).
std::string FormatTimecode(std::int64_t frames, FrameRate rate);
// "HH:MM:SS:FF" or with ';' or '.' before the frames (two digits a field);
// false when the text is no timecode or a field is out of range for the rate.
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
