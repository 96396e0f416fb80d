// Ticks <-> seconds and external time strings.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace {

using qelchrono::XMPDocOpsTemporal;

constexpr std::int64_t kTPS = XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNoWrite = -7;  // marks "the rate pointers keep their value"

TEST(ExternalTimeStringTest, Constants) {
  EXPECT_EQ(XMPDocOpsTemporal::kTicksPerSecond, 254016000000);
  EXPECT_EQ(XMPDocOpsTemporal::kTimeUnspecified, kMax);
}

TEST(ExternalTimeStringTest, TicksToSeconds) {
  EXPECT_DOUBLE_EQ(XMPDocOpsTemporal::ConvertTicksToSeconds(kTPS), 1.0);
  EXPECT_DOUBLE_EQ(XMPDocOpsTemporal::ConvertTicksToSeconds(127008000000), 0.5);
  EXPECT_DOUBLE_EQ(XMPDocOpsTemporal::ConvertTicksToSeconds(-3 * kTPS), -3.0);
  EXPECT_DOUBLE_EQ(XMPDocOpsTemporal::ConvertTicksToSeconds(0), 0.0);
}

struct TextToTicksCase {
  const char* text;
  std::int64_t defaultNum;
  std::int64_t defaultDen;
  std::int64_t ticksPerSecond;
  std::int64_t ticks;
  // The rate stored back by the pointer form, or kNoWrite.
  std::int64_t writtenNum;
  std::int64_t writtenDen;
};

// Each case runs through the pointer form (rate write-back) and the by-value
// form (same ticks, nothing written).
void CheckTextToTicks(const TextToTicksCase& c) {
  SCOPED_TRACE(std::string("text \"") + c.text + "\" default " + std::to_string(c.defaultNum) + "/" +
               std::to_string(c.defaultDen) + " tps " + std::to_string(c.ticksPerSecond));
  std::int64_t num = c.defaultNum;
  std::int64_t den = c.defaultDen;
  EXPECT_EQ(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(c.text, &num, &den, c.ticksPerSecond),
            c.ticks);
  if (c.writtenNum == kNoWrite) {
    EXPECT_EQ(num, c.defaultNum);
    EXPECT_EQ(den, c.defaultDen);
  } else {
    EXPECT_EQ(num, c.writtenNum);
    EXPECT_EQ(den, c.writtenDen);
  }
  EXPECT_EQ(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(c.text, c.defaultNum, c.defaultDen,
                                                                 c.ticksPerSecond),
            c.ticks);
}

TEST(ExternalTimeStringTest, TextToTicks) {
  const TextToTicksCase cases[] = {
      {"maximum", 1, 1, kTPS, kMax, kNoWrite, 0},
      {"maximum", 25, 1, kTPS, kMax, kNoWrite, 0},
      {"0", 1, 1, kTPS, 0, kNoWrite, 0},
      {"-0", 1, 1, kTPS, 0, kNoWrite, 0},
      {"1", 1, 1, kTPS, 254016000000, kNoWrite, 0},
      {"2", 1, 1, kTPS, 508032000000, kNoWrite, 0},
      {"25", 25, 1, kTPS, 254016000000, kNoWrite, 0},
      {"30", 30000, 1001, kTPS, 254270016000, kNoWrite, 0},
      {"30f30", 1, 1, kTPS, 254016000000, 30, 1},
      {"30f30000s1001", 1, 1, kTPS, 254270016000, 30000, 1001},
      {"30f30000s1001", 25, 1, kTPS, 254270016000, 30000, 1001},
      {"12x", 1, 1, kTPS, 12 * kTPS, kNoWrite, 0},
      {"abc", 1, 1, kTPS, 0, kNoWrite, 0},
      {"", 1, 1, kTPS, 0, kNoWrite, 0},
      {"-5f25", 1, 1, kTPS, -50803200000, 25, 1},
      {" +5f25", 1, 1, kTPS, 50803200000, 25, 1},
      // Two "f": the whole text is the count ("1") at the default rate.
      {"1f2f3", 1, 1, kTPS, 254016000000, kNoWrite, 0},
      {"1f2f3", 25, 1, kTPS, 10160640000, kNoWrite, 0},
      // Two "s": the whole rate text is the numerator ("30000s1001s5" reads 30000).
      {"30000f30000s1001s5", 1, 1, kTPS, 254016000000, 30000, 1},
      // Rounding to the nearest tick, halves away from zero.
      {"1f11", 1, 1, kTPS, 23092363636, 11, 1},
      {"6f11", 1, 1, kTPS, 138554181818, 11, 1},
      {"1f2", 1, 1, 3, 2, 2, 1},
      {"-1f2", 1, 1, 3, -2, 2, 1},
      {"1f4", 1, 1, 3, 1, 4, 1},
      {"1f7", 1, 1, 3, 0, 7, 1},
      // The tick rate itself as frame rate: frames are ticks.
      {"5f254016000000", 1, 1, kTPS, 5, 254016000000, 1},
  };
  for (const TextToTicksCase& c : cases) {
    CheckTextToTicks(c);
  }
}

// A zero (or negative) numerator or denominator, from the text or from the
// caller, counts as 1/1 and is never written back.
TEST(ExternalTimeStringTest, TextToTicksWithUnusableRates) {
  const TextToTicksCase cases[] = {
      {"12f0", 25, 1, kTPS, 12 * kTPS, kNoWrite, 0},
      {"5f0s0", 25, 1, kTPS, 5 * kTPS, kNoWrite, 0},
      {"5f25s0", 30, 1, kTPS, 5 * kTPS, kNoWrite, 0},
      {"5f0s25", 30, 1, kTPS, 5 * kTPS, kNoWrite, 0},
      {"f0", 25, 1, kTPS, 0, kNoWrite, 0},
      {"3f-25", 25, 1, kTPS, 3 * kTPS, kNoWrite, 0},
      {"3f25s-1", 25, 1, kTPS, 3 * kTPS, kNoWrite, 0},
      {"7", 0, 0, kTPS, 7 * kTPS, kNoWrite, 0},
      {"7", 0, 1, kTPS, 7 * kTPS, kNoWrite, 0},
      {"7", 25, 0, kTPS, 7 * kTPS, kNoWrite, 0},
      {"7", -25, 1, kTPS, 7 * kTPS, kNoWrite, 0},
      {"7", kMin, kMin, kTPS, 7 * kTPS, kNoWrite, 0},
      // A usable rate in the text still replaces an unusable default.
      {"25f25", 0, 0, kTPS, kTPS, 25, 1},
      // A tick rate of zero or less is the library's tick rate.
      {"1", 1, 1, 0, kTPS, kNoWrite, 0},
      {"25f25", 1, 1, -1, kTPS, 25, 1},
      {"1", 1, 1, kMin, kTPS, kNoWrite, 0},
  };
  for (const TextToTicksCase& c : cases) {
    CheckTextToTicks(c);
  }
}

// Results beyond int64 clamp to [-INT64_MAX, INT64_MAX]; the literal steps
// (the rounded ticks per frame of very large counts included) hold up to
// there.
TEST(ExternalTimeStringTest, TextToTicksNearOverflow) {
  const TextToTicksCase cases[] = {
      {"36310201", 1, 1, kTPS, 36310201 * kTPS, kNoWrite, 0},
      {"36310202", 1, 1, kTPS, kMax, kNoWrite, 0},
      {"-36310202", 1, 1, kTPS, -kMax, kNoWrite, 0},
      {"99999999999999999999", 1, 1, kTPS, kMax, kNoWrite, 0},
      {"-99999999999999999999", 1, 1, kTPS, -kMax, kNoWrite, 0},
      {"9223372036854775807f254016000000", 1, 1, kTPS, kMax, 254016000000, 1},
      {"-9223372036854775807f254016000000", 1, 1, kTPS, -kMax, 254016000000, 1},
      {"-9223372036854775808f254016000000", 1, 1, kTPS, -kMax, 254016000000, 1},
      {"-9223372036854775808", 1, 1, kTPS, -kMax, kNoWrite, 0},
      {"-9223372036854775808f1", 1, 1, 1, -kMax, 1, 1},
      // At 30000/1001 a frame is 8475667200 ticks: 1088217814 frames is the
      // last count that fits, long before the count guard (which ignores the
      // denominator) would act.
      {"1088217814f30000s1001", 1, 1, kTPS, 9223372032575500800, 30000, 1001},
      {"-1088217814f30000s1001", 1, 1, kTPS, -9223372032575500800, 30000, 1001},
      {"1088217815f30000s1001", 1, 1, kTPS, kMax, 30000, 1001},
      {"-1088217815f30000s1001", 1, 1, kTPS, -kMax, 30000, 1001},
      {"2000000000f30000s1001", 1, 1, kTPS, kMax, 30000, 1001},
      {"40000000000000", 30000, 1001, kTPS, kMax, kNoWrite, 0},
      // Above the guard, counts use a whole number of ticks per frame, rounded:
      // 254016000000 / 11 = 23092363636.36 becomes 23092363636 and
      // 254016000000 / 13 = 19539692307.69 becomes 19539692308 (one count
      // less, 36310201, is still converted to the nearest tick).
      {"40000000f11", 1, 1, kTPS, 40000000 * 23092363636, 11, 1},
      {"40000000f13", 1, 1, kTPS, 40000000 * 19539692308, 13, 1},
      {"36310201f13", 1, 1, kTPS, 709490155170461538, 13, 1},
      // ... which rounds to 0 ticks per frame for numerators above twice the
      // tick rate.
      {"40000000f600000000000", 1, 1, kTPS, 0, 600000000000, 1},
      {"1f600000000000", 1, 1, kTPS, 0, 600000000000, 1},
      // Huge rates and tick rates.
      {"5f1s9223372036854775807", 1, 1, kTPS, kMax, 1, kMax},
      {"1", 1, 1, kMax, kMax, kNoWrite, 0},
      {"1f9223372036854775806", 1, 1, kMax, 1, kMax - 1, 1},
      {"9223372036854775807f9223372036854775806", 1, 1, kMax, kMax, kMax - 1, 1},
  };
  for (const TextToTicksCase& c : cases) {
    CheckTextToTicks(c);
  }
}

TEST(ExternalTimeStringTest, TextToTicksNullArguments) {
  EXPECT_EQ(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(nullptr, std::int64_t{25},
                                                                 std::int64_t{1}, kTPS),
            0);
  std::int64_t den = 9;
  EXPECT_EQ(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks("30f30", nullptr, &den, kTPS), kTPS);
  EXPECT_EQ(den, 1);
  EXPECT_EQ(XMPDocOpsTemporal::ConvertExternalTimeStringToTicks("2", nullptr, nullptr, kTPS), 2 * kTPS);
}

struct TicksToTextCase {
  std::int64_t ticks;
  std::int64_t num;
  std::int64_t den;
  std::int64_t ticksPerSecond;
  bool withRate;
  const char* text;
};

void CheckTicksToText(const TicksToTextCase& c) {
  std::string out = "previous text";
  XMPDocOpsTemporal::ConvertTicksToExternalTimeString(&out, c.ticks, c.num, c.den, c.ticksPerSecond,
                                                      c.withRate);
  EXPECT_EQ(out, c.text) << "ticks " << c.ticks << " rate " << c.num << "/" << c.den << " tps "
                         << c.ticksPerSecond << (c.withRate ? " with rate" : "");
}

TEST(ExternalTimeStringTest, TicksToText) {
  const TicksToTextCase cases[] = {
      {kMax, 1, 1, kTPS, false, "maximum"},
      {kMax, 25, 1, kTPS, true, "maximum"},
      {0, 1, 1, kTPS, false, "0"},
      {0, 25, 1, kTPS, true, "0"},
      {kTPS, 1, 1, kTPS, false, "1"},
      {kTPS, 1, 1, kTPS, true, "1f1"},
      {2 * kTPS, 1, 1, kTPS, false, "2"},
      {kTPS, 25, 1, kTPS, true, "25f25"},
      {kTPS, 25, 1, kTPS, false, "25"},
      {kTPS, 30000, 1001, kTPS, true, "30f30000s1001"},
      {254270016000, 30000, 1001, kTPS, true, "30f30000s1001"},
      {-kTPS, 24, 1, kTPS, true, "-24f24"},
      // Nearest frame, halves away from zero.
      {127008000000, 1, 1, kTPS, false, "1"},
      {127007999999, 1, 1, kTPS, false, "0"},
      {-127008000000, 1, 1, kTPS, false, "-1"},
      {-127007999999, 1, 1, kTPS, false, "0"},
      {-15240960000, 25, 1, kTPS, true, "-2f25"},
      {-15240959999, 25, 1, kTPS, true, "-1f25"},
      {1, 25, 1, kTPS, true, "0f25"},
      {-1, 25, 1, kTPS, true, "0f25"},
      // The half step is (den x dv / mul) / 2, truncated: 0 here, so 1.5
      // frames stay 1.
      {1, 3, 1, 2, true, "1f3"},
      {5, 254016000000, 1, kTPS, true, "5f254016000000"},
      // The numerator 11 does not divide the tick rate.
      {23092363636, 11, 1, kTPS, true, "1f11"},
      // Unusable rates are 1/1 and are written so.
      {kTPS, 0, 1, kTPS, true, "1f1"},
      {kTPS, 25, 0, kTPS, true, "1f1"},
      {kTPS, 0, 0, kTPS, false, "1"},
      {3 * kTPS, -25, 1, kTPS, true, "3f1"},
      {3 * kTPS, 25, -1, kTPS, true, "3f1"},
      {3 * kTPS, kMin, kMin, kTPS, true, "3f1"},
      // A tick rate of zero or less is the library's tick rate.
      {kTPS, 25, 1, 0, true, "25f25"},
      {kTPS, 25, 1, -kTPS, true, "25f25"},
  };
  for (const TicksToTextCase& c : cases) {
    CheckTicksToText(c);
  }
}

TEST(ExternalTimeStringTest, TicksToTextAtTheLimits) {
  const TicksToTextCase cases[] = {
      // The largest magnitudes divide by a whole number of ticks per frame,
      // without the half step (INT64_MAX / 254016000000 = 36310201.9...).
      {-kMax, 1, 1, kTPS, false, "-36310201"},
      {kMin, 1, 1, kTPS, false, "-36310201"},
      {kMax - 1, 1, 1, kTPS, false, "36310201"},
      {kMin, 25, 1, kTPS, true, "-907755026f25"},
      {kMin, 254016000000, 1, kTPS, true, "-9223372036854775807f254016000000"},
      {-kMax, 254016000000, 1, kTPS, true, "-9223372036854775807f254016000000"},
      {kMin, 1, 1, 1, true, "-9223372036854775807f1"},
      {kMin, 1, 1, kMax, false, "-1"},
      // For the largest times 254016000000 / 13 = 19539692307.69 ticks per
      // frame rounds to 19539692308: 472032613 frames, where the exact count
      // is 472032614.3.
      {kMax - 1, 13, 1, kTPS, true, "472032613f13"},
      {kMax / 13 - 1000000, 13, 1, kTPS, true, "36310201f13"},
      // Numerators above about twice the tick rate: the same count as for
      // smaller times, computed exactly and clamped.
      {3 * kTPS, 508032000001, 1, kTPS, true, "1524096000003f508032000001"},
      {-3 * kTPS, 508032000001, 1, kTPS, true, "-1524096000003f508032000001"},
      {1000000000000, 1000000000000, 1, kTPS, true, "3936759889140f1000000000000"},
      {9223371, 1000000000000, 1, kTPS, false, "36310196"},
      {9223372, 1000000000000, 1, kTPS, false, "36310200"},
      {kMax - 1, 1000000000000, 1, kTPS, false, "9223372036854775807"},
      {-kMax, 1000000000000, 1, kTPS, false, "-9223372036854775807"},
      {kMin, kMax, 1, kTPS, true, "-9223372036854775807f9223372036854775807"},
      // Huge denominators and tick rates.
      {kTPS, 1, kMax, kTPS, true, "0f1s9223372036854775807"},
      {kMax - 1, 1, 1, kMax, true, "0f1"},
      {5, 3, 1, kMax, true, "0f3"},
  };
  for (const TicksToTextCase& c : cases) {
    CheckTicksToText(c);
  }
}

TEST(ExternalTimeStringTest, TicksToTextIgnoresNullOutput) {
  XMPDocOpsTemporal::ConvertTicksToExternalTimeString(nullptr, kTPS, 25, 1, kTPS, true);
}

// Frame counts written with their rate read back to the same text.
TEST(ExternalTimeStringTest, FrameCountsRoundTrip) {
  const struct {
    std::int64_t num;
    std::int64_t den;
    std::int64_t ticksPerFrame;
  } rates[] = {{25, 1, 10160640000}, {30000, 1001, 8475667200}, {24, 1, 10584000000}};
  for (const auto& rate : rates) {
    const std::int64_t largest = kMax / rate.ticksPerFrame;
    std::string suffix = "f" + std::to_string(rate.num);
    if (rate.den != 1) {
      suffix += "s" + std::to_string(rate.den);
    }
    std::vector<std::int64_t> counts;
    for (std::int64_t n = -1000; n <= 1000; ++n) {
      counts.push_back(n);
    }
    for (std::int64_t n = 1001; n < largest; n = n * 3 + 7) {
      counts.push_back(n);
      counts.push_back(-n);
    }
    for (std::int64_t n = largest - 1000; n <= largest; ++n) {
      counts.push_back(n);
      counts.push_back(-n);
    }
    for (const std::int64_t n : counts) {
      const std::string text = n == 0 ? "0" : std::to_string(n) + suffix;
      std::int64_t num = 1;
      std::int64_t den = 1;
      const std::int64_t ticks =
          XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(text.c_str(), &num, &den, kTPS);
      ASSERT_EQ(ticks, n * rate.ticksPerFrame) << text;
      std::string back;
      XMPDocOpsTemporal::ConvertTicksToExternalTimeString(&back, ticks, num, den, kTPS, true);
      ASSERT_EQ(back, text);
    }
  }
}

}  // namespace
