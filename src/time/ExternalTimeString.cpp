// Ticks <-> external time strings ("25f25", "30f30000s1001", "7", "maximum").

#include "time/ExternalTimeString.h"

#include <charconv>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "time/TextScan.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace ticks {
namespace {

constexpr std::string_view kMaximumText = "maximum";

std::int64_t UsableTicksPerSecond(std::int64_t ticksPerSecond) {
  return ticksPerSecond > 0 ? ticksPerSecond : XMPDocOpsTemporal::kTicksPerSecond;
}

// tps ticks per num frames (both positive), in the form every stored time
// was converted with: 1 per 1 when equal, a whole number of ticks per frame
// when num divides tps, else as given.
struct TicksPerFrames {
  std::int64_t ticks;
  std::int64_t frames;
};
TicksPerFrames ReducedTicksPerFrames(std::int64_t ticksPerSecond, std::int64_t num) {
  if (ticksPerSecond == num) {
    return TicksPerFrames{1, 1};
  }
  if (num != 1 && ticksPerSecond != 1 && ticksPerSecond % num == 0) {
    return TicksPerFrames{ticksPerSecond / num, 1};
  }
  return TicksPerFrames{ticksPerSecond, num};
}

// frames x (den x tps / num) for a frame count of magnitude `magnitude`,
// rounded to the nearest tick with halves away from zero; the fast paths are
// the integer steps the stored times were always converted with.
std::uint64_t FramesToTickMagnitude(std::uint64_t magnitude, std::int64_t num, std::int64_t den,
                                    std::int64_t ticksPerSecond) {
  const TicksPerFrames reduced = ReducedTicksPerFrames(ticksPerSecond, num);
  std::int64_t mult = reduced.ticks;
  std::int64_t div = reduced.frames;

  if (magnitude > static_cast<std::uint64_t>(kInt64Max / mult)) {
    // Large counts switch to a whole number of ticks per frame, rounded. For
    // huge tick rates mult + div / 2 exceeds INT64_MAX: the sum is formed in
    // 128 bits; the quotient (div >= 2 there, or the sum is mult) fits.
    mult = static_cast<std::int64_t>((static_cast<Wide>(mult) + div / 2) / div);
    div = 1;
  }

  std::int64_t scale = 0;
  std::int64_t product = 0;
  if (magnitude <= static_cast<std::uint64_t>(kInt64Max) &&
      !__builtin_mul_overflow(mult, den, &scale) &&
      !__builtin_mul_overflow(static_cast<std::int64_t>(magnitude), scale, &product)) {
    if (div != mult && div != 1) {
      const std::int64_t half = div / 2;
      if (product < kInt64Max - half) {
        product += half;
      }
    }
    return static_cast<std::uint64_t>(product / div);
  }

  // count x mult x den does not fit in int64: the count is |INT64_MIN|, or the
  // guard above let it through (it ignores den, and does nothing when div is
  // 1). The same steps are taken on the exact 128-bit product; there the
  // half is never added, as the product is past INT64_MAX - half. Products
  // too large for 128 bits give a quotient past INT64_MAX in any case.
  UWide exact = 0;
  if (__builtin_mul_overflow(static_cast<UWide>(magnitude) * static_cast<UWide>(mult),
                             static_cast<UWide>(den), &exact)) {
    return static_cast<std::uint64_t>(kInt64Max);
  }
  exact /= static_cast<UWide>(div);
  return exact > static_cast<UWide>(kInt64Max) ? static_cast<std::uint64_t>(kInt64Max)
                                               : static_cast<std::uint64_t>(exact);
}

// ticks x num / (den x tps) as a magnitude, rounded to the nearest frame with
// halves away from zero; again the integer steps stored times were always
// written with.
std::uint64_t TicksToFrameMagnitude(std::uint64_t magnitude, std::int64_t num, std::int64_t den,
                                    std::int64_t ticksPerSecond) {
  const TicksPerFrames reduced = ReducedTicksPerFrames(ticksPerSecond, num);
  const std::int64_t mul = reduced.frames;
  const std::int64_t dv = reduced.ticks;

  // den x dv overflows int64 for huge denominators or tick rates, and the
  // magnitude of INT64_MIN does not fit in int64: both stay exact in 128
  // bits, so the rounding step happens exactly when its int64 form would.
  const Wide ticksPerFrame = static_cast<Wide>(den) * dv;
  const Wide step = ticksPerFrame / mul;
  Wide t = static_cast<Wide>(magnitude);
  if (ticksPerFrame != 1 && t < kInt64Max - step / 2) {
    t += step / 2;
  }

  if (t < kInt64Max / mul) {
    // t x mul < INT64_MAX: no overflow.
    return static_cast<std::uint64_t>(((static_cast<std::int64_t>(t) * mul) / den) / dv);
  }
  // dv + mul / 2 overflows int64 for huge tick rates: summed in 128 bits.
  const Wide ticksPerWholeFrame = (static_cast<Wide>(dv) + mul / 2) / mul;
  if (ticksPerWholeFrame != 0) {
    // t is at most 2^63 (INT64_MIN's magnitude), held exactly in 128 bits.
    return static_cast<std::uint64_t>((t / ticksPerWholeFrame) / den);
  }
  // A numerator above about twice dv rounds the ticks per frame to 0 and the
  // division above would divide by zero: the count is then taken exactly as
  // for smaller times, ((t x mul) / den) / dv, in 128 bits (t x mul < 2^127).
  const UWide frames = ((static_cast<UWide>(t) * static_cast<UWide>(mul)) / static_cast<UWide>(den)) /
                       static_cast<UWide>(dv);
  return frames > static_cast<UWide>(kInt64Max) ? static_cast<std::uint64_t>(kInt64Max)
                                                : static_cast<std::uint64_t>(frames);
}

}  // namespace

std::int64_t TimeTextToTicks(std::string_view text, std::int64_t defaultNumerator,
                             std::int64_t defaultDenominator, std::int64_t ticksPerSecond,
                             std::int64_t* writtenNumerator, std::int64_t* writtenDenominator) {
  if (text == kMaximumText) {
    return XMPDocOpsTemporal::kTimeUnspecified;
  }

  std::string_view count = text;
  std::int64_t num = defaultNumerator;
  std::int64_t den = defaultDenominator;
  std::string_view countPiece;
  std::string_view ratePiece;
  if (text::SplitInTwo(text, 'f', &countPiece, &ratePiece)) {
    count = countPiece;
    text::ReadRatePiece(ratePiece, &num, &den);
    // An unusable rate in the text ("12f0") is counted as 1/1 below and not
    // handed back to the caller.
    if (IsUsableRate(num, den)) {
      if (writtenNumerator != nullptr) {
        *writtenNumerator = num;
      }
      if (writtenDenominator != nullptr) {
        *writtenDenominator = den;
      }
    }
  }
  if (!IsUsableRate(num, den)) {
    num = 1;
    den = 1;
  }

  const std::int64_t value = text::ReadDecimal(count);
  const std::uint64_t magnitude =
      FramesToTickMagnitude(Magnitude(value), num, den, UsableTicksPerSecond(ticksPerSecond));
  return SignedClamped(magnitude, value < 0);
}

void AppendDecimal(std::string* out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, result.ptr);
}

void AppendTimeText(std::string* out, std::int64_t ticks, std::int64_t numerator,
                    std::int64_t denominator, std::int64_t ticksPerSecond, bool withRate) {
  if (ticks == XMPDocOpsTemporal::kTimeUnspecified) {
    out->append(kMaximumText);
    return;
  }
  if (ticks == 0) {
    out->push_back('0');
    return;
  }
  if (!IsUsableRate(numerator, denominator)) {
    numerator = 1;
    denominator = 1;
  }
  const std::uint64_t frames = TicksToFrameMagnitude(Magnitude(ticks), numerator, denominator,
                                                     UsableTicksPerSecond(ticksPerSecond));
  AppendDecimal(out, SignedClamped(frames, ticks < 0));
  if (withRate) {
    out->push_back('f');
    AppendDecimal(out, numerator);
    if (denominator != 1) {
      out->push_back('s');
      AppendDecimal(out, denominator);
    }
  }
}

}  // namespace ticks

double XMPDocOpsTemporal::ConvertTicksToSeconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(qelmediatypes::TickTime::kTicksPerSecond);
}

std::int64_t XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(const char* text,
                                                                 std::int64_t* rateNumerator,
                                                                 std::int64_t* rateDenominator,
                                                                 std::int64_t ticksPerSecond) {
  const std::int64_t defaultNumerator = rateNumerator != nullptr ? *rateNumerator : 1;
  const std::int64_t defaultDenominator = rateDenominator != nullptr ? *rateDenominator : 1;
  return ticks::TimeTextToTicks(text != nullptr ? text : "", defaultNumerator, defaultDenominator,
                                ticksPerSecond, rateNumerator, rateDenominator);
}

std::int64_t XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(const char* text,
                                                                 std::int64_t rateNumerator,
                                                                 std::int64_t rateDenominator,
                                                                 std::int64_t ticksPerSecond) {
  return ticks::TimeTextToTicks(text != nullptr ? text : "", rateNumerator, rateDenominator,
                                ticksPerSecond, nullptr, nullptr);
}

void XMPDocOpsTemporal::ConvertTicksToExternalTimeString(std::string* out, std::int64_t ticks,
                                                         std::int64_t rateNumerator,
                                                         std::int64_t rateDenominator,
                                                         std::int64_t ticksPerSecond, bool withRate) {
  if (out == nullptr) {
    return;
  }
  out->clear();
  ticks::AppendTimeText(out, ticks, rateNumerator, rateDenominator, ticksPerSecond, withRate);
}

}  // namespace qelchrono
