// Frame-rate strings ("f25", "f30000s1001").

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace {

using qelchrono::XMPDocOpsTemporal;

// Rates are handled as plain numerator and denominator pairs: one table reads texts into pairs,
// another writes pairs out and reads the result back. The pairs are not reduced or normalized on
// the way, so 0/0 and negative values come through as they are. These two limits are where numbers
// too long for int64 end up.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// An empty piece reads as 0, but a missing denominator is 1, so "f24s" gives 24/0 while "f25"
// gives 25/1. In "f25s1s2" the second "s" leaves no valid denominator, so "25s1s2" is read as a
// numerator up to its first non-digit.
TEST(FrameRateStringTest, Parse) {
  const struct {
    const char* text;
    std::int64_t num;
    std::int64_t den;
  } cases[] = {
      {"f25", 25, 1},
      {"f30000s1001", 30000, 1001},
      {"f30000f1001", 30000, 1001},
      {"", 0, 1},
      {"25", 25, 1},
      {"fabc", 0, 1},
      {"f", 0, 1},
      {"f0", 0, 1},
      {"f0s0", 0, 0},
      {"f-25", -25, 1},
      {"f24s", 24, 0},
      {"fs1001", 0, 1001},
      {"f 25x", 25, 1},
      // Text before the "f" is ignored.
      {"12f25", 25, 1},
      // Three "f" pieces are read as "a f b s c" only when there is no "s".
      {"xf30000f1001", 30000, 1001},
      {"f30000f1001s2", 0, 1},
      {"ff", 0, 0},
      // Four pieces: the whole text is the numerator.
      {"f1f2f3", 0, 1},
      {"f25s1s2", 25, 1},
      {"f99999999999999999999s-99999999999999999999", kMax, kMin},
  };
  for (const auto& c : cases) {
    // No case expects -3, so an output the parser leaves unwritten fails the comparison.
    std::int64_t num = -3;
    std::int64_t den = -3;
    XMPDocOpsTemporal::ParseExternalFrameRateString(c.text, &num, &den);
    EXPECT_EQ(num, c.num) << '"' << c.text << '"';
    EXPECT_EQ(den, c.den) << '"' << c.text << '"';
  }
}

// A null text reads like an empty one, as 0/1. A null output is skipped and the other one still
// written: num is 0 after the first call, so the final 25 must come from "f25s2".
TEST(FrameRateStringTest, ParseNullArguments) {
  std::int64_t num = -3;
  std::int64_t den = -3;
  XMPDocOpsTemporal::ParseExternalFrameRateString(nullptr, &num, &den);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 1);
  XMPDocOpsTemporal::ParseExternalFrameRateString("f25", nullptr, &den);
  EXPECT_EQ(den, 1);
  XMPDocOpsTemporal::ParseExternalFrameRateString("f25s2", &num, nullptr);
  EXPECT_EQ(num, 25);
}

// A denominator of 1 is left out and comes back as the parser's default; 0 is written out, since
// dropping it would turn 25/0 into 25/1.
TEST(FrameRateStringTest, CreateAndParseBack) {
  const struct {
    std::int64_t num;
    std::int64_t den;
    const char* text;
  } cases[] = {
      {25, 1, "f25"},
      {30000, 1001, "f30000s1001"},
      {24, 1, "f24"},
      {1, 1, "f1"},
      {0, 1, "f0"},
      {-25, 1, "f-25"},
      {25, 0, "f25s0"},
      {kMax, kMin, "f9223372036854775807s-9223372036854775808"},
  };
  for (const auto& c : cases) {
    // Old content must be replaced, not appended to.
    std::string text = "previous text";
    XMPDocOpsTemporal::CreateExternalFrameRateString(&text, c.num, c.den);
    EXPECT_EQ(text, c.text);
    std::int64_t num = 0;
    std::int64_t den = 0;
    XMPDocOpsTemporal::ParseExternalFrameRateString(text.c_str(), &num, &den);
    EXPECT_EQ(num, c.num) << text;
    EXPECT_EQ(den, c.den) << text;
  }
  XMPDocOpsTemporal::CreateExternalFrameRateString(nullptr, 25, 1);
}

}  // namespace
