// The CMX 3600 export: one event per ingredient of the top document, every
// collected marker a locator under the event covering it, in that event's
// source time.

#include <gtest/gtest.h>

#include <cmath>

#include <sstream>

#include <qelchrono/EDLExport.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTrack.h>

#include "InterchangeTestSupport.h"

namespace {

using namespace interchange_test;

struct Event {
  std::string reel;
  std::int64_t sourceIn, recordIn, recordOut;  // frames
  std::vector<std::pair<std::int64_t, std::string>> locators;  // frame in source time, "COLOR NAME"
};

std::vector<Event> ParseEvents(const std::string& edl, int fps) {
  std::vector<Event> events;
  std::istringstream in(edl);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      std::istringstream words(line);
      std::string number, reel, track, transition, sourceIn, sourceOut, recordIn, recordOut;
      words >> number >> reel >> track >> transition >> sourceIn >> sourceOut >> recordIn >> recordOut;
      events.push_back({reel, TimecodeFrames(sourceIn, fps), TimecodeFrames(recordIn, fps),
                        TimecodeFrames(recordOut, fps), {}});
    } else if (line.rfind("* LOC: ", 0) == 0) {
      EXPECT_FALSE(events.empty()) << line;
      std::string rest = line.substr(7 + 12);
      events.back().locators.emplace_back(TimecodeFrames(line.substr(7, 11), fps),
                                          rest.substr(0, rest.find(' ')) + " " +
                                              rest.substr(rest.find_first_not_of(' ', rest.find(' '))));
    }
  }
  return events;
}

TEST(EDLExport, SampleEventsHoldEveryMarkerAtItsFrame) {
  const std::string edl = qelchrono::EDLExport::Write(LoadSample(), {});
  EXPECT_EQ(edl.rfind("TITLE: Coastline\nFCM: NON-DROP FRAME\n", 0), 0u) << edl;
  const auto events = ParseEvents(edl, 25);
  ASSERT_EQ(events.size(), 3u) << edl;  // the drone clip is nested: its markers only
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& expected = SamplePlacements()[i];
    EXPECT_EQ(events[i].recordIn, std::llround(expected.place * 25)) << expected.title;
    EXPECT_EQ(events[i].recordOut, std::llround((expected.place + expected.length) * 25)) << expected.title;
    // Backwards, from the later source frame (where playback starts).
    const double played = expected.length * std::fabs(expected.speed);
    EXPECT_EQ(events[i].sourceIn, std::llround((expected.fromStart + (expected.speed < 0 ? played : 0)) * 25))
        << expected.title;
  }
  // Back on the record side (as a reader maps a locator through its
  // event), each marker lies on the frame its collected span starts in.
  std::vector<std::pair<std::int64_t, std::string>> found;
  for (const auto& event : events)
    for (const auto& [frame, text] : event.locators) {
      EXPECT_GE(frame - event.sourceIn + event.recordIn, event.recordIn);
      EXPECT_LT(frame - event.sourceIn + event.recordIn, event.recordOut);
      found.emplace_back(event.recordIn + frame - event.sourceIn, text);
    }
  const auto collected = CollectMarkers(LoadSample());
  ASSERT_EQ(found.size(), collected.size());
  const std::map<std::string, std::string> colors = {{"Chapter", "RED"}, {"Cue", "GREEN"}, {"Comment", "BLUE"}};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].first, collected[i].spanStart * 25 / kTicks) << collected[i].name;
    EXPECT_EQ(found[i].second, colors.at(collected[i].type) + " " + collected[i].name);
  }
}

TEST(EDLExport, DropFrameRateAndTimecodeStart) {
  qelchrono::EDLOptions options;
  options.rateNumerator = 30000;
  options.rateDenominator = 1001;
  options.timecodeStart = 3600 * kTicks;
  const std::string edl = qelchrono::EDLExport::Write(LoadSample(), {}, options);
  EXPECT_NE(edl.find("FCM: DROP FRAME\n"), std::string::npos);
  // 2 s of source is 59.94 frames: frame 59; one hour of clock is 01:00:00;00.
  // The clip runs backwards: from its later source frame, with an M2 line
  // whose timecode counts frames straight (':').
  EXPECT_NE(edl.find("001  beachwal V     C        00:00:09;28 00:00:01;29 01:00:00;00 01:00:07;29\n"
                     "M2   beachwal  -29.970030                00:00:09:28\n"),
            std::string::npos)
      << edl;
  options.rateNumerator = 0;
  options.rateDenominator = 5;
  EXPECT_THROW(qelchrono::EDLExport::Write(LoadSample(), {}, options), XMP_Error);
}

// A document of its own markers only: they go under a filler event, and a
// name with line breaks stays on its locator line.
TEST(EDLExport, MarkersOutsideEveryEventGoUnderAFillerEvent) {
  SXMPMeta meta;
  qelchrono::XMPDocOpsTemporal document;
  document.NewXMP(&meta, "video/mp4", 0);
  qelchrono::XMPTrack track("Notes", "Comment", 25, 1);
  track.AddMarker(qelchrono::XMPTemporalMetadataInfo("two\nlines\r* LOC: 00:00:00:00 RED FAKE", "", kTicks, 0,
                                                     "Comment", "", "", "", {}, "", "", nullptr, nullptr));
  track.AddMarker(qelchrono::XMPTemporalMetadataInfo("later", "", 5 * kTicks, 0, "Comment", "", "", "", {}, "", "",
                                                     nullptr, nullptr));
  document.AddTrack("Notes", track);
  document.PrepareForSave("video/mp4", 0);

  const std::string edl = qelchrono::EDLExport::Write(meta, {});
  const auto events = ParseEvents(edl, 25);
  ASSERT_EQ(events.size(), 1u) << edl;
  EXPECT_EQ(events[0].reel, "BL");
  EXPECT_EQ(events[0].recordIn, 0);
  EXPECT_GT(events[0].recordOut, 125);
  ASSERT_EQ(events[0].locators.size(), 2u) << edl;
  EXPECT_EQ(events[0].locators[0], std::make_pair(std::int64_t{25}, std::string("BLUE two lines * LOC: 00:00:00:00 RED FAKE")));
  EXPECT_EQ(events[0].locators[1].first, 125);
}

}  // namespace

namespace {

// The tool's hook: --rate picks the EDL's rate, --timecode-start is read
// at it (as drop-frame at a drop-frame rate).
TEST(EDLExport, ToolRateAndTimecodeStartOptions) {
  struct Case {
    const char* start;
    const char* event;  // the first event's source and record timecodes
  };
  // A drop-frame start may be typed with ';' as well (it was once read at
  // 25 fps for a zero check, and refused there).
  const Case cases[] = {
      {"01:00:00:00", "00:00:09;28 00:00:01;29 01:00:00;00 01:00:07;29"},
      {"01:00:00;00", "00:00:09;28 00:00:01;29 01:00:00;00 01:00:07;29"},
      {"00:00:00;00", "00:00:09;28 00:00:01;29 00:00:00;00 00:00:07;29"},
      {"00:10:00;02", "00:00:09;28 00:00:01;29 00:10:00;02 00:10:08;01"},
  };
  for (const Case& c : cases) {
    auto run = cli_test::RunTool({"collect", cli_test::SamplePath(), "--format", "edl", "--rate", "30000/1001",
                                  "--timecode-start", c.start});
    ASSERT_EQ(run.status, 0) << c.start << ": " << run.err;
    EXPECT_NE(run.out.find(c.event), std::string::npos) << c.start << ":\n" << run.out;
  }
  auto run = cli_test::RunTool({"collect", cli_test::SamplePath(), "--format", "edl", "--timecode-start", "-00:00:01:00"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(cli_test::Lines(run.err).size(), 1u) << run.err;
}

}  // namespace
