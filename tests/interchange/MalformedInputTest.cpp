// markers set --from a broken or hostile interchange file: one line naming
// the file, where in it and why, exit status 2, no output written.

#include <gtest/gtest.h>

#include "InterchangeTestSupport.h"

namespace {

// Puts the given text, unescaped, in the markers array of a minimal Timeline.1, so a caller passes
// complete JSON objects. The first one then lies at /tracks/markers/0, the path that the expected
// messages spell out.
std::string Otio(const std::string& markers) {
  return R"({"OTIO_SCHEMA":"Timeline.1","tracks":{"OTIO_SCHEMA":"Stack.1","markers":[)" + markers + "]}}";
}

TEST(InterchangeMalformedInput, OneErrorLineAndExitTwo) {
  const struct {
    const char* file;
    std::string text;
    const char* reason;  // part of the message
  } kCases[] = {
      {"syntax.otio", "{\"OTIO_SCHEMA\": ", "JSON byte"},
      {"deep.otio", std::string(200000, '['), "nested deeper than 64 levels"},
      {"schema.otio", R"({"OTIO_SCHEMA":"Bogus.1"})", "not a timeline"},
      {"rate.otio",
       Otio(R"({"OTIO_SCHEMA":"Marker.2","marked_range":{"OTIO_SCHEMA":"TimeRange.1",
           "start_time":{"OTIO_SCHEMA":"RationalTime.1","rate":0,"value":1},
           "duration":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":0}}})"),
       "JSON /tracks/markers/0/marked_range/start_time/rate: not a positive rate"},
      {"huge.otio",
       Otio(R"({"OTIO_SCHEMA":"Marker.2","marked_range":{"OTIO_SCHEMA":"TimeRange.1",
           "start_time":{"OTIO_SCHEMA":"RationalTime.1","rate":1,"value":1e300},
           "duration":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":0}}})"),
       "start_time/value: time out of range"},
      {"name.otio",
       Otio(R"({"OTIO_SCHEMA":"Marker.2","name":7,"marked_range":{"OTIO_SCHEMA":"TimeRange.1",
           "start_time":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":1},
           "duration":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":0}}})"),
       "JSON /tracks/markers/0/name: not a text"},
      {"timecode.edl", "TITLE: x\nFCM: NON-DROP FRAME\n\n001  AX V C 00:00:00:00 00:00:61:00 00:00:00:00 00:00:01:00\n",
       "line 4: bad timecode '00:00:61:00'"},
      {"loc.edl", "TITLE: x\n\n001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n* LOC: 1:00 RED x\n",
       "line 4: locator without a timecode"},
      {"xml.fcpxml", "<fcpxml><sequence>\n<spine><gap></spine>", "line 2: malformed XML"},
      {"nosequence.fcpxml", "<fcpxml><project/></fcpxml>", "no sequence"},
      {"time.fcpxml", "<fcpxml><sequence><spine>\n<marker start=\"1/0s\"/></spine></sequence></fcpxml>",
       "line 2: bad time start='1/0s'"},
      {"header.vtt", "WEBVTTX\n\n00:00.000 --> 00:01.000\nx\n", "line 1: no WEBVTT header"},
      {"cue.vtt", "WEBVTT\n\n00:00.000 --> 00:61.000\nx\n", "line 3: bad cue end"},
      {"hours.vtt", "WEBVTT\n\n00:00.000 --> 100100:00:10.000\nx\n", "line 3: bad cue end"},
      {"backwards.vtt", "WEBVTT\n\n00:02.000 --> 00:01.000\nx\n", "line 3: cue ends before it starts"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    // A new folder for each case, so an out.xmp found below can only come from this run.
    cli_test::TempDir dir;
    cli_test::WriteFile(dir / c.file, c.text);
    const auto run = cli_test::RunTool({"markers", "set", cli_test::SamplePath(), "--from", (dir / c.file).string(), "-o",
                                        (dir / "out.xmp").string()});
    EXPECT_EQ(run.status, 2) << run.err;
    // With a single line allowed, the file name and the reason looked for next must both stand in
    // that one line.
    EXPECT_EQ(cli_test::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xmp"));
  }
}

// Nesting past the limit in XML is refused the same way, without recursion
// deep enough to exhaust the stack.
TEST(InterchangeMalformedInput, DeepFcpxmlIsRefused) {
  // The clips are all closed again, so the document is well formed and its depth is the one thing
  // left to refuse.
  std::string text = "<fcpxml><sequence><spine>";
  for (int i = 0; i < 50000; ++i) text += "<clip offset=\"0s\">";
  for (int i = 0; i < 50000; ++i) text += "</clip>";
  text += "</spine></sequence></fcpxml>";
  cli_test::TempDir dir;
  cli_test::WriteFile(dir / "deep.fcpxml", text);
  const auto run = cli_test::RunTool(
      {"markers", "set", cli_test::SamplePath(), "--from", (dir / "deep.fcpxml").string(), "-o", "-"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("nested deeper than 64 levels"), std::string::npos) << run.err;
}

TEST(InterchangeMalformedInput, RateDoesNotApplyToInterchangeFiles) {
  cli_test::TempDir dir;
  // A bare header is a valid WebVTT file without cues, so the content gives no cause for an error.
  // Status 1, unlike the 2 of a malformed file, shows that it is the --rate option that is refused
  // here.
  cli_test::WriteFile(dir / "x.vtt", "WEBVTT\n");
  const auto run = cli_test::RunTool({"markers", "set", cli_test::SamplePath(), "--from", (dir / "x.vtt").string(),
                                      "--rate", "25", "-o", "-"});
  EXPECT_EQ(run.status, 1) << run.err;
}

}  // namespace
