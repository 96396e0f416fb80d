// ffmetadata: FFmpeg's metadata file with one [CHAPTER] per chapter and the
// document's dc:title (no title when it has none). A chapter
// whose start and end are whole frames of its marker's rate is written in
// that rate's frame duration as TIMEBASE (frame-exact); others in
// milliseconds.

#include <limits>

#include "format/Formats.h"

namespace qelchrono::tool {
namespace {

__extension__ typedef __int128 Int128;
constexpr std::int64_t kTicksPerSecond = XMPDocOpsTemporal::kTicksPerSecond;

// '=', ';', '#', '\' and line breaks are escaped with a backslash.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    if (c != '\r') out += c;
  }
  return out;
}

std::int64_t InUnits(std::int64_t ticks, std::int64_t unitsNum, std::int64_t unitsDen) {
  // ticks * unitsNum / (unitsDen * kTicksPerSecond), rounded to nearest.
  Int128 n = static_cast<Int128>(ticks) * unitsNum;
  Int128 d = static_cast<Int128>(unitsDen) * kTicksPerSecond;
  return static_cast<std::int64_t>((n + d / 2) / d);
}

}  // namespace

std::string FormatFfmetadata(const std::vector<Chapter>& chapters, const std::string& title) {
  std::string out = ";FFMETADATA1\n";
  if (!title.empty()) out += "title=" + Escape(title) + "\n";
  for (const Chapter& chapter : chapters) {
    const std::int64_t start = chapter.start;
    FrameRate rate = chapter.rate;
    bool frameExact = rate.IsSet() && rate.numerator <= std::numeric_limits<std::int32_t>::max() &&
                      rate.denominator <= std::numeric_limits<std::int32_t>::max() && IsWholeFrames(start, rate) &&
                      IsWholeFrames(chapter.end, rate);
    // TIMEBASE is the duration of one unit: den/num seconds per frame.
    std::int64_t unitsPerSecondNum = frameExact ? rate.numerator : 1000;
    std::int64_t unitsPerSecondDen = frameExact ? rate.denominator : 1;
    out += "\n[CHAPTER]\nTIMEBASE=" + std::to_string(unitsPerSecondDen) + "/" + std::to_string(unitsPerSecondNum) + "\n";
    out += "START=" + std::to_string(InUnits(start, unitsPerSecondNum, unitsPerSecondDen)) + "\n";
    out += "END=" + std::to_string(InUnits(chapter.end, unitsPerSecondNum, unitsPerSecondDen)) + "\n";
    out += "title=" + Escape(chapter.title) + "\n";
  }
  return out;
}

}  // namespace qelchrono::tool
