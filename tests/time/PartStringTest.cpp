// Part strings ("path/time:<start>d<duration>").

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace {

using qelchrono::XMPDocOpsTemporal;

// Times are int64 tick counts, 254016000000 to the second, while the text holds counts at a rate,
// by default whole seconds. The tests read such texts into ticks, write ticks as text, and then
// chain the two to show that path and times survive. kMax doubles as the "maximum" time and as the
// usual value for a duration that is not given.
constexpr std::int64_t kTPS = XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The path and times start with values no case expects, so an output left unwritten shows up. The
// rates start at 1/1 because ParsePart also reads them, as the defaults for times that carry no
// rate.
struct ParsedPart {
  std::string path = "previous path";
  std::int64_t start = -1;
  std::int64_t duration = -1;
  std::int64_t startNum = 1;
  std::int64_t startDen = 1;
  std::int64_t durNum = 1;
  std::int64_t durDen = 1;
};

// Each call starts from a fresh ParsedPart, so rates written back by one parse cannot become the
// defaults of the next.
ParsedPart Parse(const char* text, std::int64_t unspecifiedDuration = kMax) {
  ParsedPart p;
  XMPDocOpsTemporal::ParsePart(text, &p.start, &p.startNum, &p.startDen, &p.duration, &p.durNum,
                               &p.durDen, unspecifiedDuration, &p.path);
  return p;
}

// Only a last path segment that starts with exactly "time:" holds times; otherwise the whole text
// is the path, with start 0 and duration kMax. A "d" is followed by a duration and an "r" by an
// end, so "time:3r1" gives 1 - 3 = -2 seconds. In "time:1r2d3" the "d" splits first, and the start
// "1r2" reads as 1. An end of "maximum" gives a duration of kMax, with no start subtracted.
TEST(PartStringTest, ParsePathsAndTimes) {
  const struct {
    const char* text;
    const char* path;
    std::int64_t start;
    std::int64_t duration;
  } cases[] = {
      {"", "", 0, kMax},
      {"abc def", "abc def", 0, kMax},
      {"/", "/", 0, kMax},
      {"//", "//", 0, kMax},
      {"time:1d2", "", kTPS, 2 * kTPS},
      {"time:1r2", "", kTPS, kTPS},
      {"/time:1d2", "", kTPS, 2 * kTPS},
      {"/path", "/path", 0, kMax},
      {"/path/more", "/path/more", 0, kMax},
      {"/path/more/another", "/path/more/another", 0, kMax},
      {"/path/more/time:1d2", "/path/more", kTPS, 2 * kTPS},
      {"path/more/time:1d2", "path/more", kTPS, 2 * kTPS},
      {"/path/more/junk:abcdef", "/path/more/junk:abcdef", 0, kMax},
      {"/path/", "/path/", 0, kMax},
      {"time:", "", 0, kMax},
      {"time:time:1d2", "", kTPS, 2 * kTPS},
      {"time:junk:1d2", "time:junk:1d2", 0, kMax},
      {":1d2", ":1d2", 0, kMax},
      {"Time:1d2", "Time:1d2", 0, kMax},
      {"a:b/time:3", "a:b", 3 * kTPS, kMax},
      // Durations and ends.
      {"time:1", "", kTPS, kMax},
      {"time:1dmaximum", "", kTPS, kMax},
      {"time:1rmaximum", "", kTPS, kMax},
      {"time:maximum", "", kMax, kMax},
      {"time:3r1", "", 3 * kTPS, -2 * kTPS},
      {"time:1d", "", kTPS, 0},
      {"time:d2", "", 0, 2 * kTPS},
      {"time:x", "", 0, kMax},
      // More than one "d" or "r": no times.
      {"time:1d2d3", "", 0, kMax},
      {"time:1r2r3", "", 0, kMax},
      // A "d" wins over an "r".
      {"time:1r2d3", "", kTPS, 3 * kTPS},
      // end - start is clamped where it leaves int64.
      {"time:-9223372036854775807f254016000000r9223372036854775806f254016000000", "", -kMax, kMax},
      {"time:9223372036854775806f254016000000r-9223372036854775807f254016000000", "", kMax - 1, -kMax},
      {"time:maximumr0", "", kMax, -kMax},
  };
  for (const auto& c : cases) {
    const ParsedPart p = Parse(c.text);
    EXPECT_EQ(p.path, c.path) << '"' << c.text << '"';
    EXPECT_EQ(p.start, c.start) << '"' << c.text << '"';
    EXPECT_EQ(p.duration, c.duration) << '"' << c.text << '"';
  }
}

// The caller's value stands in only when a start is given without "d" or "r". An empty time, a
// plain path or a malformed time gives kMax instead, whatever the caller passed.
TEST(PartStringTest, ParseUsesTheUnspecifiedDurationOnlyForALoneStart) {
  EXPECT_EQ(Parse("time:1", 42).duration, 42);
  EXPECT_EQ(Parse("time:", 42).duration, kMax);
  EXPECT_EQ(Parse("abc", 42).duration, kMax);
  EXPECT_EQ(Parse("time:1d2d3", 42).duration, kMax);
}

// Rates found in the text replace the caller's. Thirty frames at 30000/1001 last 30 * 1001 / 30000
// = 1.001 seconds, which is 254270016000 ticks.
TEST(PartStringTest, ParseWritesRatesBack) {
  ParsedPart p = Parse("x/time:30f30000s1001d50f25");
  EXPECT_EQ(p.path, "x");
  EXPECT_EQ(p.start, 254270016000);
  EXPECT_EQ(p.startNum, 30000);
  EXPECT_EQ(p.startDen, 1001);
  EXPECT_EQ(p.duration, 2 * kTPS);
  EXPECT_EQ(p.durNum, 25);
  EXPECT_EQ(p.durDen, 1);

  // An end is converted at its own rate before the start is subtracted: frame 75 at 25 is 3
  // seconds, less 1 second gives 2. The end's rate is reported as the duration's rate.
  p = Parse("time:25f25r75f25");
  EXPECT_EQ(p.start, kTPS);
  EXPECT_EQ(p.duration, 2 * kTPS);
  EXPECT_EQ(p.durNum, 25);

  // Default rates are used for times without one; unusable rates in the text
  // are 1/1 and leave the defaults alone.
  p = ParsedPart();
  // The start "25" has no rate and uses 25/1, giving 1 second. The duration "3f0" does name a
  // rate, so the 25/0 default is not used for it: the 3 counts as seconds, and 25/0 must still be
  // there afterwards.
  p.startNum = 25;
  p.durNum = 25;
  p.durDen = 0;
  XMPDocOpsTemporal::ParsePart("time:25d3f0", &p.start, &p.startNum, &p.startDen, &p.duration,
                               &p.durNum, &p.durDen, kMax, &p.path);
  EXPECT_EQ(p.start, kTPS);
  EXPECT_EQ(p.duration, 3 * kTPS);
  EXPECT_EQ(p.startNum, 25);
  EXPECT_EQ(p.durNum, 25);
  EXPECT_EQ(p.durDen, 0);
}

TEST(PartStringTest, ParseNullArgumentsAndAliasing) {
  std::int64_t start = -1;
  std::int64_t duration = -1;
  // With null rate pointers there are no defaults to read, so "d1" counts in seconds, while "2f25"
  // still uses the rate in the text.
  XMPDocOpsTemporal::ParsePart("p/time:2f25d1", &start, nullptr, nullptr, &duration, nullptr, nullptr,
                               kMax, nullptr);
  EXPECT_EQ(start, 2 * kTPS / 25);
  EXPECT_EQ(duration, kTPS);
  XMPDocOpsTemporal::ParsePart(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kMax,
                               nullptr);

  // The text may be the path output itself.
  std::string path = "some/where/time:1d2";
  // Writing the path overwrites the buffer the text points into, so ParsePart has to be done with
  // the text, or hold a copy, before it assigns the path.
  XMPDocOpsTemporal::ParsePart(path.c_str(), &start, nullptr, nullptr, &duration, nullptr, nullptr,
                               kMax, &path);
  EXPECT_EQ(path, "some/where");
  EXPECT_EQ(start, kTPS);
  EXPECT_EQ(duration, 2 * kTPS);
}

// Arguments of one CreatePartString call and the text expected from it. A duration equal to
// unspecified is left out of that text. The round-trip test compares times instead and leaves text
// null.
struct CreateCase {
  std::int64_t start;
  std::int64_t startNum;
  std::int64_t startDen;
  std::int64_t duration;
  std::int64_t durNum;
  std::int64_t durDen;
  std::int64_t unspecified;
  const char* path;
  const char* text;
};

TEST(PartStringTest, Create) {
  const CreateCase cases[] = {
      {kTPS, 1, 1, 2 * kTPS, 1, 1, kMax, "", "time:1d2"},
      {kTPS, 1, 1, 2 * kTPS, 1, 1, kMax, nullptr, "time:1d2"},
      {kTPS, 1, 1, kMax, 1, 1, kMax, "", "time:1"},
      {kTPS, 1, 1, 2 * kTPS, 1, 1, 2 * kTPS, "", "time:1"},
      {kTPS, 1, 1, kMax, 1, 1, 0, "", "time:1dmaximum"},
      {0, 1, 1, 0, 1, 1, kMax, "", "time:0d0"},
      {kTPS, 1, 1, 2 * kTPS, 1, 1, kMax, "/path/more", "/path/more/time:1d2"},
      {kTPS, 1, 1, 2 * kTPS, 1, 1, kMax, "id", "id/time:1d2"},
      // Not whole seconds: written in ticks.
      {127008000000, 1, 1, kMax, 1, 1, kMax, "", "time:127008000000f254016000000"},
      {kTPS, 1, 1, 5, 1, 1, kMax, "", "time:1d5f254016000000"},
      // Whole frames keep their rate.
      {kTPS, 25, 1, 2 * kTPS, 25, 1, kMax, "", "time:25f25d50f25"},
      {kTPS / 25, 25, 1, kMax, 1, 1, kMax, "", "time:1f25"},
      {kTPS + 1, 25, 1, kMax, 1, 1, kMax, "", "time:254016000001f254016000000"},
      // With a start denominator other than 1 nothing is written in ticks,
      // not even a duration at its own rate.
      {kTPS, 30000, 1001, 2 * kTPS + 1, 25, 1, kMax, "", "time:30f30000s1001d50f25"},
      {kTPS, 30000, 1001, 5, 1, 1, kMax, "", "time:30f30000s1001d0"},
      // Zero rates are 1/1; so are negative ones.
      {kTPS, 0, 0, 3 * kTPS, 0, 0, kMax, "", "time:1d3"},
      {kTPS, 25, 0, 3 * kTPS, 0, 25, kMax, "", "time:1d3"},
      {kTPS, -25, 1, 3 * kTPS, 25, -1, kMax, "", "time:1d3"},
      {5, 0, 0, 7, 0, 0, kMax, "inst", "inst/time:5f254016000000d7f254016000000"},
      // Numerators above the tick rate: written in ticks.
      {5, 2 * kTPS, 1, 7, 3 * kTPS, 1, kMax, "", "time:5f254016000000d7f254016000000"},
      {kTPS, kMax, 1, kTPS, kMax, 1, kMax, "", "time:254016000000f254016000000d254016000000f254016000000"},
      // The tick rate itself as numerator: every value is whole.
      {5, kTPS, 1, kMax, 1, 1, kMax, "", "time:5f254016000000"},
      // Unspecified and extreme values.
      {kMax, 1, 1, kMax, 1, 1, kMax, "", "time:maximum"},
      {kMin, 1, 1, kMin, 1, 1, kMax, "", "time:-9223372036854775807f254016000000d-9223372036854775807f254016000000"},
      {kMin, 25, 1, kMax, 1, 1, 0, "", "time:-9223372036854775807f254016000000dmaximum"},
  };
  for (const CreateCase& c : cases) {
    std::string out = "previous text";
    XMPDocOpsTemporal::CreatePartString(&out, c.start, c.startNum, c.startDen, c.duration, c.durNum,
                                        c.durDen, c.unspecified, c.path);
    EXPECT_EQ(out, c.text);
  }
  XMPDocOpsTemporal::CreatePartString(nullptr, 0, 1, 1, 0, 1, 1, kMax, "");
}

// The path points into the output string, so its "inst" must be taken before the output is
// overwritten. The duration equals the unspecified value and is left out.
TEST(PartStringTest, CreateAcceptsItsOwnOutputAsPath) {
  std::string part = "inst";
  XMPDocOpsTemporal::CreatePartString(&part, kTPS, 1, 1, kMax, 1, 1, kMax, part.c_str());
  EXPECT_EQ(part, "inst/time:1");
}

// Created part strings parse back to the same path and times (as long as the
// times are whole frames at their rates or written in ticks).
TEST(PartStringTest, CreatedPartsParseBack) {
  // Values are picked to be exact in text: 254270016000 ticks are 30 whole frames at 30000/1001,
  // and half a second at 1/1 goes out in ticks.
  const CreateCase cases[] = {
      {kTPS, 1, 1, 2 * kTPS, 1, 1, kMax, "/a/b", nullptr},
      {127008000000, 1, 1, 3, 1, 1, kMax, "x", nullptr},
      {kTPS, 25, 1, 2 * kTPS / 25, 25, 1, kMax, "", nullptr},
      {-kTPS, 0, 0, 0, 0, 0, kMax, "", nullptr},
      {254270016000, 30000, 1001, 2 * 254270016000, 30000, 1001, kMax, "p", nullptr},
      {kMax, 1, 1, kMax, 1, 1, 0, "", nullptr},
      {kMax - 1, 1, 1, -kMax, 1, 1, kMax, "deep/er/path", nullptr},
  };
  for (const CreateCase& c : cases) {
    std::string text;
    XMPDocOpsTemporal::CreatePartString(&text, c.start, c.startNum, c.startDen, c.duration, c.durNum,
                                        c.durDen, c.unspecified, c.path);
    // Parse gets the same unspecified value, as a duration left out of the text could not be
    // restored otherwise. Its default rates are 1/1, so other rates must come from the text
    // itself.
    const ParsedPart p = Parse(text.c_str(), c.unspecified);
    EXPECT_EQ(p.path, c.path) << text;
    EXPECT_EQ(p.start, c.start) << text;
    EXPECT_EQ(p.duration, c.duration) << text;
  }
}

}  // namespace
