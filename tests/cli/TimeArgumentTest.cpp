// Time texts of the command line: every accepted form gives the exact tick
// count, and garbage is refused.

#include <optional>

#include <gtest/gtest.h>

#include <qelchrono/TimeText.h>

using qelchrono::FormatSeconds;
using qelchrono::FormatTimecode;
using qelchrono::FrameRate;
using qelchrono::ParseFrameRate;
using qelchrono::ParseTimeArgument;
using qelchrono::ParseTimeRange;
using qelchrono::TimeSyntaxError;

namespace {
constexpr std::int64_t kTps = 254016000000;
}

TEST(TimeArgument, AcceptedFormsGiveExactTicks) {
  const struct {
    const char* text;
    std::int64_t ticks;
    std::int64_t rateNum, rateDen;
  } cases[] = {
      {"123t", 123, 0, 0},
      {"-5t", -5, 0, 0},
      {"90", 90 * kTps, 0, 0},
      {"1.5s", kTps * 3 / 2, 0, 0},
      {"0.000001s", kTps / 1000000, 0, 0},  // six decimals are exact
      {".25", kTps / 4, 0, 0},
      {"-2s", -2 * kTps, 0, 0},
      {"+3s", 3 * kTps, 0, 0},
      {"0.1", kTps / 10, 0, 0},  // no binary floating point on the way
      {"25f25", kTps, 25, 1},
      {"30f30000s1001", 254270016000, 30000, 1001},
      {"-25f25", -kTps, 25, 1},
      {"00:01:02:03@25", (62 * 25 + 3) * kTps / 25, 25, 1},
      {"00:00:01:00@30000/1001", 254270016000, 30000, 1001},
      {"00:00:01:00@29.97", 254270016000, 30000, 1001},
      // Drop-frame: 00:01:00;02 is frame 1800 (labels ;00 and ;01 skipped).
      {"00:01:00;02@30000/1001", 1800 * 1001 * kTps / 30000, 30000, 1001},
      {"00:10:00;00@29.97", 17982LL * 1001 * kTps / 30000, 30000, 1001},
      {"max", INT64_MAX, 0, 0},
      {"maximum", INT64_MAX, 0, 0},
      {"10ms", kTps / 100, 0, 0},
      {"0.5ms", kTps / 2000, 0, 0},
      {"-10ms", -kTps / 100, 0, 0},
      {"01:02:03", (3600 + 2 * 60 + 3) * kTps, 0, 0},
      {"00:00:10.25", 10 * kTps + kTps / 4, 0, 0},
      {"02:03", 123 * kTps, 0, 0},
      {"90:00", 5400 * kTps, 0, 0},  // minutes alone may pass the hour
      {"-00:01.5", -(kTps * 3 / 2), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = ParseTimeArgument(c.text);
    EXPECT_EQ(v.ticks, c.ticks);
    EXPECT_EQ(v.rate.numerator, c.rateNum);
    EXPECT_EQ(v.rate.denominator, c.rateDen);
  }
}

TEST(TimeArgument, GarbageIsRefused) {
  for (const char* text : {"", "abc", "12x", "1.2.3", "1f", "f25", "5f0", "5f25s0", "1f2f3", "--3", "1e3",
                           "00:61:00:00@25", "00:00:00:25@25", "00:00:00:00@0", "00:00:00:00@abc",
                           "00:01:00;00@29.97",  // a dropped label
                           "00:00:10;00@25",     // drop-frame needs an NTSC rate
                           "00:00:00@25", "99999999999999999999t", "1:60", "00:60:00", "1::2", ":5", "1:2:3:4:5",
                           "00:00:01:00",  // timecode without a rate, and none to fall back on
                           "1;02", "ms", "1.2.3ms", "40000000s", "-max", "s", "."}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseTimeArgument(text), TimeSyntaxError);
  }
}

TEST(TimeArgument, TimecodeWithoutRateReadsAtTheDefault) {
  auto v = qelchrono::ParseTimeArgument("00:00:01:05", FrameRate{25, 1});
  EXPECT_EQ(v.ticks, 30 * kTps / 25);
  EXPECT_EQ(v.rate.numerator, 25);
  EXPECT_EQ(qelchrono::ParseTimeArgument("00:00:01;00", FrameRate{30000, 1001}).ticks, 254270016000);
  try {
    ParseTimeArgument("00:00:01:00");
    ADD_FAILURE() << "accepted without a rate";
  } catch (const TimeSyntaxError& e) {
    EXPECT_NE(std::string(e.what()).find("00:00:01:00@25"), std::string::npos) << e.what();  // the hint
  }
  // Every time the hint suggests reads as it is (drop-frame: only NTSC rates).
  for (const std::string text : {"00:00:01:00", "00:00:01;00", "00:10:00;00"}) {
    std::string hint;
    try {
      ParseTimeArgument(text);
    } catch (const TimeSyntaxError& e) {
      hint = e.what();
    }
    SCOPED_TRACE(hint);
    ASSERT_NE(hint.find("e.g. "), std::string::npos);
    for (std::size_t at = hint.find(text + "@"); at != std::string::npos; at = hint.find(text + "@", at + 1)) {
      const std::size_t end = hint.find_first_of(" )", at);
      EXPECT_NO_THROW(ParseTimeArgument(hint.substr(at, end == std::string::npos ? end : end - at)));
    }
  }
}

// A timecode without "@rate" counts frames of the first track, else of the
// media; a track at the tick rate counts none, and with no frame rate at all
// the text is refused, never read as ticks.
TEST(TimeArgument, TimecodeTakesTheFirstRateThatCountsFrames) {
  using qelchrono::ParseTimeText;
  using qelchrono::TimeTextRates;
  const FrameRate tickRate{kTps, 1}, pal{25, 1}, ntsc{30000, 1001};
  struct Case {
    std::optional<FrameRate> track, media;
    std::int64_t ticks;  // -1: refused
  } cases[] = {
      {pal, ntsc, 87 * kTps / 25},           // the track's rate first
      {std::nullopt, pal, 87 * kTps / 25},   // no tracks: the media's rate
      {tickRate, pal, 87 * kTps / 25},       // tracks in ticks count no frames
      {FrameRate{1, 1}, pal, 87 * kTps / 25},
      {FrameRate{48000, 1}, std::nullopt, -1},  // a sample rate is no frame rate
      {tickRate, std::nullopt, -1},
      {std::nullopt, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    TimeTextRates rates;
    rates.trackRate = c.track;
    rates.mediaRate = c.media;
    if (c.ticks < 0) {
      EXPECT_THROW(ParseTimeText("00:00:03:12", rates), TimeSyntaxError);
    } else {
      EXPECT_EQ(ParseTimeText("00:00:03:12", rates).ticks, c.ticks);
    }
  }
  TimeTextRates none;
  EXPECT_EQ(ParseTimeText("3.48", none).ticks, 348 * kTps / 100);  // seconds need no rate
}

TEST(TimeArgument, RangesAndRates) {
  auto r = ParseTimeRange("10s+-4s");
  EXPECT_EQ(r.start.ticks, 10 * kTps);
  EXPECT_EQ(r.duration.ticks, -4 * kTps);
  EXPECT_EQ(ParseTimeRange("-2s").duration.ticks, INT64_MAX);
  EXPECT_EQ(ParseTimeRange("-2s+1s").start.ticks, -2 * kTps);
  EXPECT_THROW(ParseTimeRange("max+1s"), TimeSyntaxError);
  EXPECT_THROW(ParseTimeRange("1s+"), TimeSyntaxError);

  EXPECT_EQ(ParseFrameRate("30000/1001").numerator, 30000);
  EXPECT_EQ(ParseFrameRate("25").denominator, 1);
  for (const char* bad : {"0", "25/0", "-25", "x", "", "25/"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseFrameRate(bad), TimeSyntaxError);
  }
}

TEST(TimeArgument, FormattingRoundTripsTimecode) {
  for (const char* tc : {"00:01:02:03@25", "01:00:00;04@29.97", "00:09:59;29@29.97", "00:10:00;00@29.97",
                         "00:00:59;29@30000/1001"}) {
    SCOPED_TRACE(tc);
    auto v = ParseTimeArgument(tc);
    std::string text(tc);
    EXPECT_EQ(FormatTimecode(v.ticks, v.rate), text.substr(0, text.find('@')));
  }
  // Non-drop input at an NTSC rate is shown drop-frame, as editors do.
  EXPECT_EQ(FormatTimecode(ParseTimeArgument("00:01:00:02@29.97").ticks, FrameRate{30000, 1001}), "00:01:00;04");
  EXPECT_EQ(FormatTimecode(kTps * 3 / 2, FrameRate{}), "00:00:01.500");
  EXPECT_EQ(FormatTimecode(-kTps, FrameRate{25, 1}), "-00:00:01:00");
  EXPECT_EQ(FormatSeconds(-kTps / 25), "-0.040");
  // A rate that is no frame rate (ticks, odd denominators) prints seconds,
  // never an overflowing frame field.
  for (FrameRate rate : {FrameRate{kTps, 1}, FrameRate{254016000000, 7}, FrameRate{48000, 1}})
    EXPECT_EQ(FormatTimecode(12 * kTps + kTps / 2, rate), "00:00:12.500");
  EXPECT_EQ(FormatSeconds(INT64_MAX), "max");
}
