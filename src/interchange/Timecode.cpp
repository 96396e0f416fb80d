/*
 * Converts between frame counts and timecode labels by reducing a rate to two facts, its whole
 * frames per timecode second and whether it drops labels, and handing those to the shared label
 * arithmetic. Formatting clamps the count and then builds the label; parsing checks the shape of
 * the text and leaves the range of the fields to the label arithmetic. The public format and parse
 * functions differ only in the flag they pass to the two private helpers.
 */
#include "interchange/Timecode.h"

#include <algorithm>

namespace qelchrono {
namespace interchange {

bool IsDropFrame(FrameRate rate) { return IsDropFrameRate(rate); }

// An unset rate counts as 1, so the division below is reached only with a set rate.
std::int64_t NominalFramesPerSecond(FrameRate rate) {
  if (!rate.IsSet()) return 1;
  // The integer division comes first: 60000/1001 gives 60000 / 30000 * 30 = 60.
  if (IsDropFrame(rate)) return rate.numerator / 30000 * 30;
  // A rate read from a file may lie anywhere up to INT64_MAX/1, so no sum of
  // numerator and denominator is formed.
  const std::int64_t frames = rate.numerator / rate.denominator + (rate.numerator % rate.denominator != 0 ? 1 : 0);
  // For 24000/1001 the quotient is 23 with 977 left over, so 24; the lower bound covers a zero
  // numerator.
  return std::max<std::int64_t>(frames, 1);
}

TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate) {
  return TimecodeOfFrames(frames, rate, IsDropFrame(rate));
}

TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate, bool dropFrame) {
  return TimecodeFields::OfFrame(frames, NominalFramesPerSecond(rate), dropFrame && IsDropFrame(rate));
}

TimecodeFault FramesOfTimecode(const TimecodeFields& fields, FrameRate rate, std::int64_t* frames) {
  return fields.ToFrame(NominalFramesPerSecond(rate), IsDropFrame(rate), frames);
}

namespace {

std::string Format(std::int64_t frames, FrameRate rate, bool dropFrame) {
  const std::int64_t fps = NominalFramesPerSecond(rate);
  const std::int64_t drop = dropFrame && IsDropFrame(rate) ? TimecodeFields::DroppedPerMinute(fps) : 0;
  // A ten-minute block drops labels in nine of its ten minutes. At 30 with two dropped a minute it
  // holds 18000 - 18 = 17982 frames, and 100 hours are 600 such blocks.
  const std::int64_t hours100 = 100 * 6 * (fps * 600 - drop * 9);
  return TimecodeOfFrames(std::clamp<std::int64_t>(frames, 0, hours100 - 1), rate, dropFrame).Text();
}

bool Parse(const std::string& text, FrameRate rate, std::int64_t* frames, bool asWritten) {
  // With exactly 11 characters, the fields start at 0, 3, 6 and 9 and the separators sit at 2, 5
  // and 8, so no index below needs its own check.
  if (text.size() != 11) return false;
  std::int64_t field[4];
  for (int i = 0; i < 4; ++i) {
    const char high = text[i * 3], low = text[i * 3 + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return false;
    field[i] = (high - '0') * 10 + (low - '0');
    if (i < 3) {
      const char separator = text[i * 3 + 2];
      if (!(separator == ':' || (i == 2 && (separator == ';' || separator == '.')))) return false;
    }
  }
  // The EDL's own rate decides drop-frame counting, whichever separator;
  // as written, ':' before the frames counts straight.
  const bool dropFrame = IsDropFrame(rate) && !(asWritten && text[8] == ':');
  TimecodeFields fields{field[0], field[1], field[2], field[3], dropFrame};
  return FramesOfTimecode(fields, rate, frames) == TimecodeFault::kNone;
}

}  // namespace

std::string FormatTimecode(std::int64_t frames, FrameRate rate) { return Format(frames, rate, IsDropFrame(rate)); }
std::string FormatFrameCount(std::int64_t frames, FrameRate rate) { return Format(frames, rate, false); }
bool ParseTimecode(const std::string& text, FrameRate rate, std::int64_t* frames) {
  return Parse(text, rate, frames, false);
}
bool ParseTimecodeAsWritten(const std::string& text, FrameRate rate, std::int64_t* frames) {
  return Parse(text, rate, frames, true);
}

}  // namespace interchange
}  // namespace qelchrono
