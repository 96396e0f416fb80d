// Part strings: "[path/]time:<start>[d<duration>]", also read with
// "r<end>" in place of the duration.

#include <qelchrono/XMPDocOpsTemporal.h>

#include "time/ExternalTimeString.h"
#include "time/TextScan.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

constexpr std::int64_t kTPS = XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::string_view kMaximumText = "maximum";

// Whether `value` is a whole number of frames of kTPS / numerator ticks. A
// numerator above kTPS makes that frame length 0 ticks; such a value counts
// as not whole, so it is written in ticks.
bool IsWholeFrameCount(std::int64_t value, std::int64_t numerator) {
  const std::int64_t ticksPerFrame = kTPS / numerator;
  return ticksPerFrame != 0 && value % ticksPerFrame == 0;
}

// A time text of a part string read with the rate behind the two pointers as
// default, storing a rate found in the text back through them.
std::int64_t ReadTime(std::string_view text, std::int64_t* numerator, std::int64_t* denominator) {
  return ticks::TimeTextToTicks(text, *numerator, *denominator, kTPS, numerator, denominator);
}

// Whether every ":"-piece of `prefix` is exactly "time".
bool IsTimePrefix(std::string_view prefix) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t at = prefix.find(':', begin);
    if (prefix.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin) !=
        "time") {
      return false;
    }
    if (at == std::string_view::npos) {
      return true;
    }
    begin = at + 1;
  }
}

}  // namespace

void XMPDocOpsTemporal::CreatePartString(std::string* out, std::int64_t start,
                                         std::int64_t startRateNumerator,
                                         std::int64_t startRateDenominator, std::int64_t duration,
                                         std::int64_t durationRateNumerator,
                                         std::int64_t durationRateDenominator,
                                         std::int64_t unspecifiedDuration, const char* path) {
  if (out == nullptr) {
    return;
  }
  // Built aside: `path` may point into *out.
  std::string part = path != nullptr ? path : "";
  if (!part.empty()) {
    part.push_back('/');
  }
  part.append("time:");

  if (!ticks::IsUsableRate(startRateNumerator, startRateDenominator)) {
    startRateNumerator = 1;
    startRateDenominator = 1;
  }
  if (startRateDenominator == 1 && !IsWholeFrameCount(start, startRateNumerator)) {
    startRateNumerator = kTPS;
  }

  if (!ticks::IsUsableRate(durationRateNumerator, durationRateDenominator)) {
    durationRateNumerator = 1;
    durationRateDenominator = 1;
  }
  // The duration's test looks at the start denominator, as part strings
  // always have.
  if (startRateDenominator == 1 && !IsWholeFrameCount(duration, durationRateNumerator)) {
    durationRateNumerator = kTPS;
    durationRateDenominator = 1;
  }

  ticks::AppendTimeText(&part, start, startRateNumerator, startRateDenominator, kTPS,
                        startRateNumerator != 1 || startRateDenominator != 1);
  if (duration != unspecifiedDuration) {
    part.push_back('d');
    ticks::AppendTimeText(&part, duration, durationRateNumerator, durationRateDenominator, kTPS,
                          durationRateNumerator != 1 || durationRateDenominator != 1);
  }
  *out = std::move(part);
}

void XMPDocOpsTemporal::ParsePart(const char* part, std::int64_t* start,
                                  std::int64_t* startRateNumerator,
                                  std::int64_t* startRateDenominator, std::int64_t* duration,
                                  std::int64_t* durationRateNumerator,
                                  std::int64_t* durationRateDenominator,
                                  std::int64_t unspecifiedDuration, std::string* path) {
  // Missing rate pointers mean the default rate 1/1.
  std::int64_t localRates[4] = {1, 1, 1, 1};
  std::int64_t* startNum = startRateNumerator != nullptr ? startRateNumerator : &localRates[0];
  std::int64_t* startDen = startRateDenominator != nullptr ? startRateDenominator : &localRates[1];
  std::int64_t* durNum = durationRateNumerator != nullptr ? durationRateNumerator : &localRates[2];
  std::int64_t* durDen = durationRateDenominator != nullptr ? durationRateDenominator : &localRates[3];

  const std::string_view text = part != nullptr ? part : "";
  std::int64_t startTicks = 0;
  std::int64_t durationTicks = kTimeUnspecified;
  // Joining all "/"-pieces but the last gives the text before the last "/";
  // appending "/" and the last piece again gives the whole text.
  std::string_view pathText = text;

  const std::size_t slash = text.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  const std::size_t colon = last.rfind(':');
  if (colon != std::string_view::npos && IsTimePrefix(last.substr(0, colon))) {
    pathText = text.substr(0, slash == std::string_view::npos ? 0 : slash);
    const std::string_view times = last.substr(colon + 1);

    std::string_view first;
    std::string_view second;
    if (text::SplitInTwo(times, 'd', &first, &second)) {
      startTicks = ReadTime(first, startNum, startDen);
      durationTicks = second == kMaximumText ? kTimeUnspecified : ReadTime(second, durNum, durDen);
    } else if (text::CountPieces(times, 'd') == 1) {
      if (text::SplitInTwo(times, 'r', &first, &second)) {
        startTicks = ReadTime(first, startNum, startDen);
        const std::int64_t end =
            second == kMaximumText ? kTimeUnspecified : ReadTime(second, durNum, durDen);
        // end - start overflows int64 for ends and starts of opposite signs
        // near the limits: taken exactly and clamped.
        durationTicks = end == kTimeUnspecified
                            ? kTimeUnspecified
                            : ticks::Clamped(static_cast<ticks::Wide>(end) - startTicks);
      } else if (text::CountPieces(times, 'r') == 1) {
        startTicks = ReadTime(times, startNum, startDen);
        durationTicks = unspecifiedDuration;
      }
    }
  }

  if (start != nullptr) {
    *start = startTicks;
  }
  if (duration != nullptr) {
    *duration = durationTicks;
  }
  // Last, because `part` may point into *path.
  if (path != nullptr) {
    path->assign(pathText.data(), pathText.size());
  }
}

}  // namespace qelchrono
