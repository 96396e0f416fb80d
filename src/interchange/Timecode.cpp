#include "interchange/Timecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qelchrono {
namespace interchange {

bool IsDropFrame(FrameRate rate) {
  return rate.denominator == 1001 && rate.numerator % 30000 == 0 && rate.numerator > 0;
}

std::int64_t NominalFramesPerSecond(FrameRate rate) {
  const std::int64_t frames = (rate.numerator + rate.denominator / 2) / rate.denominator;
  return std::max<std::int64_t>(frames, 1);
}

namespace {
// Frames dropped at each minute not divisible by ten.
std::int64_t DroppedPerMinute(FrameRate rate) { return IsDropFrame(rate) ? NominalFramesPerSecond(rate) / 15 : 0; }
}  // namespace

namespace {
std::string Format(std::int64_t frames, FrameRate rate, std::int64_t drop) {
  const std::int64_t fps = NominalFramesPerSecond(rate);
  const std::int64_t perMinute = fps * 60 - drop;
  const std::int64_t perTenMinutes = fps * 600 - drop * 9;
  const std::int64_t hours100 = 100 * 6 * perTenMinutes;
  frames = std::clamp<std::int64_t>(frames, 0, hours100 - 1);
  if (drop > 0) {
    const std::int64_t tens = frames / perTenMinutes;
    const std::int64_t rest = frames % perTenMinutes;
    frames += drop * 9 * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
  }
  const std::int64_t ff = frames % fps;
  const std::int64_t seconds = frames / fps;
  char text[96];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                drop > 0 ? ';' : ':', static_cast<long long>(ff));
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
  const std::int64_t fps = NominalFramesPerSecond(rate);
  if (field[1] > 59 || field[2] > 59 || field[3] >= fps) return false;
  const std::int64_t drop = asWritten && text[8] == ':' ? 0 : DroppedPerMinute(rate);
  const std::int64_t minutes = field[0] * 60 + field[1];
  if (drop > 0 && field[2] == 0 && field[3] < drop && field[1] % 10 != 0) return false;
  *frames = ((field[0] * 3600 + field[1] * 60 + field[2]) * fps + field[3]) - drop * (minutes - minutes / 10);
  return true;
}
}  // namespace

std::string FormatTimecode(std::int64_t frames, FrameRate rate) { return Format(frames, rate, DroppedPerMinute(rate)); }
std::string FormatFrameCount(std::int64_t frames, FrameRate rate) { return Format(frames, rate, 0); }
bool ParseTimecode(const std::string& text, FrameRate rate, std::int64_t* frames) {
  return Parse(text, rate, frames, false);
}
bool ParseTimecodeAsWritten(const std::string& text, FrameRate rate, std::int64_t* frames) {
  return Parse(text, rate, frames, true);
}

}  // namespace interchange
}  // namespace qelchrono
