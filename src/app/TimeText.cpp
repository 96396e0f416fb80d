#include <qelchrono/TimeText.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <vector>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "interchange/Timecode.h"

namespace qelchrono {
namespace {

__extension__ typedef __int128 Int128;

constexpr std::int64_t kTicksPerSecond = XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads a run of decimal digits; refuses values above `limit`.
std::int64_t ReadCount(const std::string& digits, std::int64_t limit, const char* what) {
  if (!AllDigits(digits)) throw TimeSyntaxError(std::string("expected digits for the ") + what);
  Int128 value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > limit) throw TimeSyntaxError(std::string(what) + " is out of range");
  }
  return static_cast<std::int64_t>(value);
}

// Rounds n / d to the nearest integer, halves away from zero (d > 0).
Int128 RoundDiv(Int128 n, Int128 d) {
  Int128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += (n < 0) ? -1 : 1;
  return q;
}

constexpr const char* kTooLarge = "time is too large (use \"max\" for no end)";

std::int64_t CheckedTicks(Int128 ticks) {
  if (ticks >= kMax || ticks <= -kMax) throw TimeSyntaxError(kTooLarge);
  return static_cast<std::int64_t>(ticks);
}

// "12", "1.5", ".25" (seconds, exact decimal).
std::int64_t ParseSecondsMagnitude(const std::string& text) {
  std::size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() && frac.empty()) throw TimeSyntaxError("no digits");
  if ((!whole.empty() && !AllDigits(whole)) || (!frac.empty() && !AllDigits(frac)) ||
      (dot != std::string::npos && frac.empty() && whole.empty()))
    throw TimeSyntaxError("not a number of seconds");
  Int128 seconds = whole.empty() ? 0 : ReadCount(whole, kMax / kTicksPerSecond + 1, "seconds");
  // Eighteen decimals are far below a tick (about 4e-12 s); later digits
  // cannot change the rounded tick.
  if (frac.size() > 18) frac.resize(18);
  Int128 scale = 1, fraction = 0;
  for (char c : frac) {
    fraction = fraction * 10 + (c - '0');
    scale *= 10;
  }
  return CheckedTicks(seconds * kTicksPerSecond + RoundDiv(fraction * kTicksPerSecond, scale));
}

// Frames at num/den: the XMP time string reader does the conversion, once
// the exact value is known to fit. frames * den stays below 2^126; times
// kTicksPerSecond it may pass 2^127, and then the time, divided by a
// numerator below 2^63, is far beyond int64 anyway.
std::int64_t FramesToTicks(std::int64_t frames, FrameRate rate) {
  Int128 scaled = 0;
  if (__builtin_mul_overflow(static_cast<Int128>(frames) * rate.denominator, Int128{kTicksPerSecond}, &scaled))
    throw TimeSyntaxError(kTooLarge);
  CheckedTicks(RoundDiv(scaled, rate.numerator));
  std::string text = std::to_string(frames) + "f" + std::to_string(rate.numerator) + "s" +
                     std::to_string(rate.denominator);
  std::int64_t num = rate.numerator, den = rate.denominator;
  // The reader saturates where its own steps would leave int64: a saturated
  // result is as out of range as the exact value would be, never "max".
  const std::int64_t ticks =
      CheckedTicks(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(text.c_str(), &num, &den, kTicksPerSecond));
  // Past its exact range the reader counts a rounded whole number of ticks
  // per frame, which drifts (at rates far finer than a tick it reads 0).
  // A time the stored text would not give back is refused, not changed.
  const Int128 exact = RoundDiv(scaled, rate.numerator);
  const Int128 drift = ticks > exact ? ticks - exact : exact - ticks;
  const Int128 halfFrame = RoundDiv(static_cast<Int128>(rate.denominator) * kTicksPerSecond, 2 * Int128{rate.numerator});
  if (drift > 1 && drift > halfFrame)
    throw TimeSyntaxError("frame count too large for its rate to be stored exactly (give the time in ticks or seconds)");
  return ticks;
}

// "25f25", "30f30000s1001" (no sign).
TimeValue ParseFrames(const std::string& text) {
  std::size_t f = text.find('f');
  std::string count = text.substr(0, f);
  std::string rateText = text.substr(f + 1);
  std::size_t s = rateText.find('s');
  FrameRate rate;
  rate.numerator = ReadCount(rateText.substr(0, s), kMax, "rate numerator");
  rate.denominator = s == std::string::npos ? 1 : ReadCount(rateText.substr(s + 1), kMax, "rate denominator");
  if (!rate.IsSet()) throw TimeSyntaxError("the frame rate must be above zero");
  std::int64_t frames = ReadCount(count, kMax, "frame count");
  return TimeValue{FramesToTicks(frames, rate), rate};
}

using interchange::NominalFramesPerSecond;

// "HH:MM:SS:FF@RATE" or "HH:MM:SS;FF@RATE" (no sign).
TimeValue ParseTimecode(const std::string& text) {
  std::size_t at = text.find('@');
  FrameRate rate = ParseFrameRate(text.substr(at + 1));
  std::string tc = text.substr(0, at);
  // Split into four fields; the last separator tells drop-frame.
  std::string fields[4];
  int n = 0;
  bool dropFrame = false;
  for (char c : tc) {
    if (c == ':' || c == ';') {
      if (++n > 3) throw TimeSyntaxError("timecode has more than four fields");
      if (c == ';') {
        if (n != 3) throw TimeSyntaxError("\";\" may only stand before the frames");
        dropFrame = true;
      }
    } else {
      fields[n] += c;
    }
  }
  if (n != 3) throw TimeSyntaxError("timecode needs HH:MM:SS:FF");
  interchange::TimecodeFields label;
  label.hours = ReadCount(fields[0], 1000000, "hours");
  label.minutes = ReadCount(fields[1], 59, "minutes");
  label.seconds = ReadCount(fields[2], 59, "seconds");
  label.frames = ReadCount(fields[3], kMax, "frames");
  label.dropFrame = dropFrame;
  std::int64_t frames = 0;
  switch (interchange::FramesOfTimecode(label, rate, &frames)) {
    case interchange::TimecodeFault::kNone: break;
    case interchange::TimecodeFault::kFrameOutOfRange:
      throw TimeSyntaxError("frame number " + fields[3] + " is not below the frame rate");
    case interchange::TimecodeFault::kNotDropFrameRate:
      throw TimeSyntaxError("drop-frame timecode needs a rate of 30000/1001 or a multiple");
    case interchange::TimecodeFault::kDroppedLabel:
      throw TimeSyntaxError("that frame does not exist in drop-frame timecode");
    case interchange::TimecodeFault::kFieldOutOfRange:
    case interchange::TimecodeFault::kTooLarge: throw TimeSyntaxError("timecode is out of range");
  }
  return TimeValue{FramesToTicks(frames, rate), rate};
}

// "MM:SS" or "HH:MM:SS", the seconds with an optional exact decimal part.
std::int64_t ParseClockTime(const std::string& text) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ':') fields.emplace_back();
    else fields.back() += c;
  }
  const std::int64_t seconds = ParseSecondsMagnitude(fields.back());
  if (seconds >= 60 * kTicksPerSecond) throw TimeSyntaxError("seconds must be below 60");
  Int128 minutes = 0;
  if (fields.size() == 3) minutes = static_cast<Int128>(ReadCount(fields[0], 1000000, "hours")) * 60;
  const std::string& minuteField = fields[fields.size() - 2];
  minutes += ReadCount(minuteField, fields.size() == 3 ? 59 : 60000000, "minutes");
  return CheckedTicks(minutes * 60 * kTicksPerSecond + seconds);
}

std::size_t CountSeparators(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == ':' || c == ';';
  return count;
}

TimeValue ParseUnsigned(const std::string& text, FrameRate defaultRate) {
  if (text.empty()) throw TimeSyntaxError("empty time");
  if (text.find('@') != std::string::npos) return ParseTimecode(text);
  const std::size_t separators = CountSeparators(text);
  if (separators == 3) {
    if (!defaultRate.IsSet()) {
      // Drop-frame counts only at NTSC rates: the hint names one of those.
      if (text.find(';') != std::string::npos)
        throw TimeSyntaxError("timecode needs a rate here: add it, e.g. " + text + "@30000/1001 or " + text +
                              "@60000/1001");
      throw TimeSyntaxError("timecode needs a rate here: add it, e.g. " + text + "@25 or " + text + "@30000/1001");
    }
    return ParseTimecode(text + "@" + std::to_string(defaultRate.numerator) + "/" +
                         std::to_string(defaultRate.denominator));
  }
  if (separators == 1 || separators == 2) {
    if (text.find(';') != std::string::npos) throw TimeSyntaxError("\";\" belongs to drop-frame timecode");
    return TimeValue{ParseClockTime(text), {}};
  }
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
    const Int128 ticks = RoundDiv(static_cast<Int128>(ParseSecondsMagnitude(text.substr(0, text.size() - 2))), 1000);
    return TimeValue{CheckedTicks(ticks), {}};
  }
  char last = text.back();
  if (last == 't') return TimeValue{CheckedTicks(ReadCount(text.substr(0, text.size() - 1), kMax, "tick count")), {}};
  if (text.find('f') != std::string::npos) return ParseFrames(text);
  if (last == 's') return TimeValue{ParseSecondsMagnitude(text.substr(0, text.size() - 1)), {}};
  return TimeValue{ParseSecondsMagnitude(text), {}};
}

}  // namespace

TimeValue ParseTimeArgument(const std::string& text) { return ParseTimeArgument(text, FrameRate{}); }

TimeValue ParseTimeArgument(const std::string& text, FrameRate defaultRate) {
  if (text == "max" || text == "maximum") return TimeValue{kMax, {}};
  if (text.empty()) throw TimeSyntaxError("empty time");
  bool negative = text[0] == '-';
  TimeValue value = ParseUnsigned(negative || text[0] == '+' ? text.substr(1) : text, defaultRate);
  if (negative) value.ticks = -value.ticks;
  return value;
}

TimeValue ParseTimeText(const std::string& text, const TimeTextRates& rates) {
  // Only a frame rate counts frames: tracks at the tick rate (or at a sample
  // rate) leave a timecode to the media's own rate.
  auto countsFrames = [](const std::optional<FrameRate>& rate) {
    return rate && rate->IsSet() && !(rate->numerator == 1 && rate->denominator == 1) &&
           NominalFramesPerSecond(*rate) <= 1000;
  };
  FrameRate rate;
  if (countsFrames(rates.trackRate)) rate = *rates.trackRate;
  else if (countsFrames(rates.mediaRate)) rate = *rates.mediaRate;
  try {
    return ParseTimeArgument(text, rate);
  } catch (const TimeSyntaxError& e) {
    if (rate.IsSet() || text.find('@') != std::string::npos || CountSeparators(text) != 3) throw;
    throw TimeSyntaxError(std::string(e.what()) + " (neither the document's tracks nor the media state a frame rate)");
  }
}

TimeRange ParseTimeRange(const std::string& text) { return ParseTimeRange(text, TimeTextRates{}); }

TimeRange ParseTimeRange(const std::string& text, const TimeTextRates& rates) {
  TimeRange range;
  std::size_t plus = text.find('+', 1);
  range.start = ParseTimeText(text.substr(0, plus), rates);
  if (plus != std::string::npos) range.duration = ParseTimeText(text.substr(plus + 1), rates);
  if (range.start.ticks == kMax) throw TimeSyntaxError("a start cannot be \"max\"");
  return range;
}

FrameRate ParseFrameRate(const std::string& text) {
  static const struct {
    const char* name;
    std::int64_t num, den;
  } kNamed[] = {{"23.976", 24000, 1001}, {"23.98", 24000, 1001}, {"29.97", 30000, 1001},
                {"47.952", 48000, 1001}, {"59.94", 60000, 1001}, {"119.88", 120000, 1001}};
  for (const auto& named : kNamed)
    if (text == named.name) return FrameRate{named.num, named.den};
  std::size_t slash = text.find('/');
  FrameRate rate;
  try {
    rate.numerator = ReadCount(text.substr(0, slash), kTicksPerSecond, "rate numerator");
    rate.denominator = slash == std::string::npos ? 1 : ReadCount(text.substr(slash + 1), kTicksPerSecond, "rate denominator");
  } catch (const TimeSyntaxError&) {
    throw TimeSyntaxError("bad frame rate '" + text + "' (expected N or N/D, e.g. 25 or 30000/1001)");
  }
  if (!rate.IsSet()) throw TimeSyntaxError("bad frame rate '" + text + "': it must be above zero");
  return rate;
}

std::string FormatSeconds(std::int64_t ticks) {
  if (ticks == kMax) return "max";
  Int128 ms = RoundDiv(static_cast<Int128>(ticks) * 1000, kTicksPerSecond);
  bool negative = ms < 0;
  if (negative) ms = -ms;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%" PRId64 ".%03d", negative ? "-" : "", static_cast<std::int64_t>(ms / 1000),
                static_cast<int>(ms % 1000));
  return buf;
}

bool IsTimecodeRate(FrameRate rate) {
  return rate.IsSet() && NominalFramesPerSecond(rate) <= 1000 && !(rate.numerator == 1 && rate.denominator == 1);
}

std::string FormatTimecode(std::int64_t ticks, FrameRate rate) {
  if (ticks == kMax) return "max";
  bool negative = ticks < 0;
  Int128 magnitude = negative ? -static_cast<Int128>(ticks) : static_cast<Int128>(ticks);
  char buf[96];
  // A frame field only makes sense at a frame rate: a rate above 1000 a
  // second (ticks, sample counts) prints seconds rather than a frame field
  // of many digits.
  if (!IsTimecodeRate(rate)) {
    Int128 ms = RoundDiv(magnitude * 1000, kTicksPerSecond);
    std::snprintf(buf, sizeof buf, "%s%02lld:%02d:%02d.%03d", negative ? "-" : "",
                  static_cast<long long>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return buf;
  }
  const Int128 frames = RoundDiv(magnitude * rate.numerator, static_cast<Int128>(rate.denominator) * kTicksPerSecond);
  return (negative ? "-" : "") + interchange::TimecodeOfFrames(static_cast<std::int64_t>(frames), rate).Text();
}

}  // namespace qelchrono
