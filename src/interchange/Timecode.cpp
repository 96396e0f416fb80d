#include "interchange/Timecode.h"

#include <algorithm>
#include <cstdio>

namespace qelchrono {
namespace interchange {
namespace {

__extension__ typedef __int128 Int128;

// Frames dropped at each minute not divisible by ten.
std::int64_t DroppedPerMinute(FrameRate rate) { return IsDropFrame(rate) ? NominalFramesPerSecond(rate) / 15 : 0; }

}  // namespace

bool IsDropFrame(FrameRate rate) { return IsDropFrameRate(rate); }

std::int64_t NominalFramesPerSecond(FrameRate rate) {
  if (!rate.IsSet()) return 1;
  if (IsDropFrame(rate)) return rate.numerator / 30000 * 30;
  // A rate read from a file may lie anywhere up to INT64_MAX/1, so no sum of
  // numerator and denominator is formed.
  const std::int64_t frames = rate.numerator / rate.denominator + (rate.numerator % rate.denominator != 0 ? 1 : 0);
  return std::max<std::int64_t>(frames, 1);
}

TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate) {
  return TimecodeOfFrames(frames, rate, IsDropFrame(rate));
}

TimecodeFields TimecodeOfFrames(std::int64_t frames, FrameRate rate, bool dropFrame) {
  const std::int64_t fps = NominalFramesPerSecond(rate);
  const std::int64_t drop = dropFrame ? DroppedPerMinute(rate) : 0;
  Int128 label = std::max<std::int64_t>(frames, 0);
  if (drop > 0) {
    // Turn the real frame count into the label count by skipping the
    // dropped labels (the first `drop` of every minute but each tenth).
    const std::int64_t perMinute = fps * 60 - drop;
    const std::int64_t perTenMinutes = fps * 600 - drop * 9;
    const Int128 tens = label / perTenMinutes, rest = label % perTenMinutes;
    label += drop * 9 * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
  }
  const Int128 seconds = label / fps;
  TimecodeFields fields;
  fields.hours = static_cast<std::int64_t>(seconds / 3600);
  fields.minutes = static_cast<std::int64_t>(seconds / 60 % 60);
  fields.seconds = static_cast<std::int64_t>(seconds % 60);
  fields.frames = static_cast<std::int64_t>(label % fps);
  fields.dropFrame = drop > 0;
  return fields;
}

TimecodeFault FramesOfTimecode(const TimecodeFields& fields, FrameRate rate, std::int64_t* frames) {
  if (fields.minutes < 0 || fields.minutes > 59 || fields.seconds < 0 || fields.seconds > 59 || fields.hours < 0)
    return TimecodeFault::kFieldOutOfRange;
  const std::int64_t fps = NominalFramesPerSecond(rate);
  if (fields.frames < 0 || fields.frames >= fps) return TimecodeFault::kFrameOutOfRange;
  Int128 count = (static_cast<Int128>(fields.hours) * 3600 + fields.minutes * 60 + fields.seconds) * fps + fields.frames;
  if (fields.dropFrame) {
    if (!IsDropFrame(rate)) return TimecodeFault::kNotDropFrameRate;
    const std::int64_t drop = DroppedPerMinute(rate);
    if (fields.seconds == 0 && fields.frames < drop && fields.minutes % 10 != 0) return TimecodeFault::kDroppedLabel;
    const Int128 minutes = static_cast<Int128>(fields.hours) * 60 + fields.minutes;
    count -= drop * (minutes - minutes / 10);
  }
  if (count > INT64_MAX) return TimecodeFault::kTooLarge;
  *frames = static_cast<std::int64_t>(count);
  return TimecodeFault::kNone;
}

namespace {

std::string Format(std::int64_t frames, FrameRate rate, bool dropFrame) {
  const std::int64_t fps = NominalFramesPerSecond(rate);
  const std::int64_t drop = dropFrame ? DroppedPerMinute(rate) : 0;
  const std::int64_t hours100 = 100 * 6 * (fps * 600 - drop * 9);
  const TimecodeFields fields = TimecodeOfFrames(std::clamp<std::int64_t>(frames, 0, hours100 - 1), rate, dropFrame);
  char text[96];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(fields.hours),
                static_cast<long long>(fields.minutes), static_cast<long long>(fields.seconds),
                fields.dropFrame ? ';' : ':', static_cast<long long>(fields.frames));
  return text;
}

bool Parse(const std::string& text, FrameRate rate, std::int64_t* frames, bool asWritten) {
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
