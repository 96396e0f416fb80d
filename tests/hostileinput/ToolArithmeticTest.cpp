// Times and rates at the ends of int64, typed on the command line or read
// from a file: a clear refusal or a sane printout, never signed overflow.
// The program runs under UndefinedBehaviorSanitizer in the sanitizer build,
// where any overflow aborts it and fails these tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../cli/ToolRunner.h"
#include <qelchrono/TimeText.h>

namespace {

using namespace qelchrono;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;

constexpr std::int64_t kMax = INT64_MAX;
constexpr std::int64_t kMin = INT64_MIN;

TEST(ToolArithmetic, TimesBeyondInt64AreRefusedAsTooLarge) {
  const char* const texts[] = {
      // frames * den * ticks per second passes 2^127
      "9223372036854775807f1s9223372036854775807",
      // ... lands on exactly 2^124 * ticks per second (once read as "max")
      "4611686018427387904f1s4611686018427387904",
      "-4611686018427387904f1s4611686018427387904",
      "9223372036854775807f1",
      "9223372036854775807t",
      "36310201.078s",
      "1f1s9223372036854775807",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    try {
      ParseTimeArgument(text);
      ADD_FAILURE() << "accepted";
    } catch (const TimeSyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), "time is too large (use \"max\" for no end)");
    }
    EXPECT_THROW(ParseTimeRange(std::string("0+") + text), TimeSyntaxError);
  }
  EXPECT_EQ(ParseTimeArgument("9223372036854775806t").ticks, kMax - 1);
  EXPECT_EQ(ParseTimeArgument("-9223372036854775806t").ticks, -(kMax - 1));
  // The XMP reader counts whole ticks per frame past its exact range; a time
  // it would read back otherwise is refused, not changed (here to 0).
  EXPECT_THROW(ParseTimeArgument("9223372036854775807f9223372036854775807s1"), TimeSyntaxError);
  EXPECT_EQ(ParseTimeArgument("1000000000f30000s1001").ticks, 8475667200000000000);
}

TEST(ToolArithmetic, TimecodeAtAnyRateAFileMayHold) {
  struct Case {
    std::int64_t ticks, numerator, denominator;
    const char* expected;
  };
  const Case cases[] = {
      // rates above 1000 a second are no frame rates: seconds, no frame field
      {0, kMax, 1, "00:00:00.000"},
      {kMax - 1, kMax, 1, "10086:10:01.077"},
      {kMin, kMax, kMax, "-10086:10:01:00"},
      {kMax - 1, 9223372036854770000, 1001, "10086:10:01.077"},
      {1, 1, kMax, "00:00:00:00"},
      {254016000000, kMin, -1, "00:00:01.000"},  // no usable rate: milliseconds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimecode(c.ticks, FrameRate{c.numerator, c.denominator}), c.expected)
        << c.ticks << " at " << c.numerator << "/" << c.denominator;
  }
  // The largest drop-frame rate still shown as timecode (a multiple of
  // 30000/1001 up to 1000 a second); the largest a file can hold prints
  // seconds.
  const std::string drop = FormatTimecode(kMax - 1, FrameRate{960000, 1001});
  EXPECT_EQ(drop.substr(0, 9), "10086:10:") << drop;  // drop-frame labels keep to real time
  EXPECT_NE(drop.find(';'), std::string::npos) << drop;
  EXPECT_EQ(FormatTimecode(kMax - 1, FrameRate{9223372036854750000, 1001}), "10086:10:01.077");
  EXPECT_EQ(FormatSeconds(kMin), "-36310201.077");
}

// One track holding a marker whose start and duration come from the file.
std::string OneMarker(const std::string& rate, const std::string& start, const std::string& duration) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
         "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>T</xmpDM:trackName>"
         "<xmpDM:frameRate>" + rate + "</xmpDM:frameRate><xmpDM:markers><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
         "<xmpDM:startTime>" + start + "</xmpDM:startTime><xmpDM:duration>" + duration + "</xmpDM:duration>"
         "<xmpDM:name>m</xmpDM:name></rdf:li></rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>"
         "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(ToolArithmetic, EveryViewOfExtremeFilesRunsClean) {
  TempDir dir;
  const std::vector<std::string> files = {
      OneMarker("f254016000000", "9223372036854775000", "9223372036854775000"),
      OneMarker("f254016000000", "-9223372036854775808", "9223372036854775806"),
      OneMarker("f9223372036854775807", "9223372036854775000", "5"),
      OneMarker("f9223372036854770000s1001", "92233720368547750", "5"),
      OneMarker("f-9223372036854775808s-1", "5", "5"),
  };
  const std::vector<std::vector<std::string>> views = {
      {"tracks"}, {"markers"}, {"markers", "--format", "json"}, {"dump"},
      {"collect", "--format", "table"}, {"collect", "--format", "json"}, {"collect", "--format", "csv"},
      {"collect", "--format", "webvtt"}, {"collect", "--format", "svg"}, {"collect", "--format", "ffmetadata"},
      {"collect", "--format", "chapters"},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = (dir / ("extreme" + std::to_string(i) + ".xmp")).string();
    WriteFile(path, files[i]);
    for (std::vector<std::string> args : views) {
      args.push_back(path);
      const cli_test::RunResult r = RunTool(args);
      EXPECT_EQ(r.status, 0) << "file " << i << " " << args[0] << " " << args.back() << "\n" << r.err;
    }
  }
}

// The end of a marker that starts near INT64_MAX lies beyond int64: it is
// held at the end of the time line ("max"), not wrapped round.
TEST(ToolArithmetic, TracksTableEndSaturates) {
  TempDir dir;
  WriteFile(dir / "late.xmp", OneMarker("f254016000000", "9223372036854775000", "9223372036854775000"));
  const cli_test::RunResult r = RunTool({"tracks", (dir / "late.xmp").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = cli_test::Lines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 4), " max") << r.out;
}

TEST(ToolArithmetic, ExtremeTimeOptionsGetAClearMessage) {
  const cli_test::RunResult r =
      RunTool({"collect", "--start=4611686018427387904f1s4611686018427387904", cli_test::SamplePath()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--start: bad time '4611686018427387904f1s4611686018427387904': time is too large"),
            std::string::npos)
      << r.err;
  for (const char* range : {"9223372036854775806t+9223372036854775806t", "-9223372036854775806t+-9223372036854775806t"}) {
    TempDir dir;
    const cli_test::RunResult add = RunTool({"ingredient", "add", cli_test::SamplePath(), cli_test::SamplePath(),
                                             "--to", range, "--from", range, "-o", (dir / "out.xmp").string()});
    EXPECT_EQ(add.status, 0) << range << "\n" << add.err;
    for (const char* format : {"table", "svg", "webvtt", "ffmetadata"})
      EXPECT_EQ(RunTool({"collect", "--format", format, (dir / "out.xmp").string()}).status, 0) << range << " " << format;
  }
}

}  // namespace
