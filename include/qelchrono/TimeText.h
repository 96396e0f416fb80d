#ifndef QELCHRONO_TIMETEXT_H
#define QELCHRONO_TIMETEXT_H

// Time texts as people type them (on the command line, in marker files, in
// Python):
//   123t                 ticks (254016000000 per second)
//   1.5s, 90, -2s        seconds, an exact decimal: up to six decimals are
//                        exact, finer ones round to the nearest tick
//   25f25, 30f30000s1001 a frame count at a rate (the XMP time string form)
//   00:01:02:03@25       timecode HH:MM:SS:FF at a rate ("25", "30000/1001",
//   00:01:02;03@29.97    "29.97", "59.94", "23.976"); ";" before the frames
//                        is drop-frame timecode (rates N*30000/1001 only)
//   00:01:02:03          timecode without a rate: at `defaultRate` (the
//                        document's first track), refused when there is none
//   01:02:03.5, 02:03    clock time HH:MM:SS[.fff] or MM:SS[.fff]
//   10ms, 2.5ms          milliseconds, an exact decimal
//   max                  unspecified (INT64_MAX): "to the end"
// A leading "-" makes any form but "max" negative. Anything else is refused
// with a TimeSyntaxError whose message says why.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>

namespace qelchrono {

struct QELCHRONO_API TimeSyntaxError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct TimeValue {
  std::int64_t ticks = 0;
  // The rate the value was given in (frames and timecode); unset (0/0) for
  // ticks, seconds and "max".
  FrameRate rate;
};

// A start and an optional duration: "T" or "T+DUR" (DUR may be negative,
// "10s+-4s"); a missing duration is unspecified.
struct TimeRange {
  TimeValue start;
  TimeValue duration{INT64_MAX, {}};
};

QELCHRONO_API TimeValue ParseTimeArgument(const std::string& text);
QELCHRONO_API TimeValue ParseTimeArgument(const std::string& text, FrameRate defaultRate);
QELCHRONO_API TimeRange ParseTimeRange(const std::string& text);

// Where a timecode without "@rate" takes its rate: the document's first
// track's rate, else the media's own frame rate; a rate that counts no
// frames (1/1, the tick rate, a sample rate: above 1000 a second) is passed
// over. With neither it is refused (TimeSyntaxError with a hint), never read
// as ticks.
struct TimeTextRates {
  std::optional<FrameRate> trackRate;
  std::optional<FrameRate> mediaRate;
};
QELCHRONO_API TimeValue ParseTimeText(const std::string& text, const TimeTextRates& rates);
// ParseTimeRange with both times read as ParseTimeText reads them.
QELCHRONO_API TimeRange ParseTimeRange(const std::string& text, const TimeTextRates& rates);

// "25", "30000/1001", "29.97", "59.94", "23.976", "24000/1001" ... Refuses
// zero, negative and non-numeric rates.
QELCHRONO_API FrameRate ParseFrameRate(const std::string& text);

// Timecode of a position at a rate: "HH:MM:SS:FF", with ";" before the
// frames for drop-frame rates (N*30000/1001), rounded to the nearest frame;
// "-" in front of negative values. Rate unset, 1/1 or not a frame rate
// (above 1000 frames a second): "HH:MM:SS.mmm".
QELCHRONO_API std::string FormatTimecode(std::int64_t ticks, FrameRate rate);
// True when FormatTimecode counts frames at the rate (set, not 1/1, at most
// 1000 frames a second).
QELCHRONO_API bool IsTimecodeRate(FrameRate rate);

// Seconds with millisecond precision ("12.345", "-0.040"); "max" for INT64_MAX.
QELCHRONO_API std::string FormatSeconds(std::int64_t ticks);

}  // namespace qelchrono

#endif
