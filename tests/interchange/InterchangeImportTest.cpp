// Reading markers back from interchange files: the reference files give the
// markers their README lists, our exports round-trip names and times, and
// the time mapping of nested items follows each format's rules.

#include <gtest/gtest.h>

#include <regex>

#include <qelchrono/EDLExport.h>
#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/InterchangeImport.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/OTIOExport.h>

#include "InterchangeTestSupport.h"

namespace {

using namespace interchange_test;
using qelchrono::InterchangeImport;
using qelchrono::InterchangeMarker;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const InterchangeMarker* Named(const std::vector<InterchangeMarker>& markers, const std::string& name) {
  for (const auto& marker : markers)
    if (marker.name == name) return &marker;
  return nullptr;
}

// How a format holds a time: exactly, or as the frame at 25 fps it starts in.
enum class Precision { kExact, kFrame25, kMillisecond };
std::int64_t Held(std::int64_t ticks, Precision precision) {
  switch (precision) {
    case Precision::kExact: return ticks;
    case Precision::kFrame25: return ticks / (kTicks / 25) * (kTicks / 25);
    case Precision::kMillisecond: return (ticks + kTicks / 2000) / (kTicks / 1000) * (kTicks / 1000);
  }
  return ticks;
}

TEST(InterchangeImport, ReferenceFilesGiveTheMarkersTheirReadmeLists) {
  REQUIRE_INTERCHANGE_DIR();
  // "- Name: 0.991000 s at 30000/1001": README names and clipped starts,
  // checked against the collection, whose spans the files hold.
  const std::regex item(R"(^- (.+): ([0-9]+\.[0-9]+) s at ([0-9]+)/([0-9]+)$)");
  const auto collected = CollectMarkers(LoadSample());
  std::vector<CollectedMarker> listed;
  std::istringstream readme(cli_test::ReadFile(InterchangeDir() / "README.md"));
  std::string line;
  while (std::getline(readme, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, item)) continue;
    auto it = std::find_if(collected.begin(), collected.end(), [&](const auto& c) { return c.name == match[1]; });
    ASSERT_NE(it, collected.end()) << line;
    EXPECT_EQ(it->clippedStart, Seconds(std::stod(match[2]))) << line;
    listed.push_back(*it);
  }
  ASSERT_EQ(listed.size(), 12u);

  const struct {
    const char* file;
    Precision precision;
    bool upperCase;
    bool durations;
  } kFiles[] = {{"sequence.otio", Precision::kExact, false, true},
                {"sequence-clip-markers.otio", Precision::kExact, false, true},
                {"sequence.fcpxml", Precision::kExact, false, true},
                {"sequence.edl", Precision::kFrame25, true, false}};
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.file);
    const auto markers = InterchangeImport::Read(file.file, cli_test::ReadFile(InterchangeDir() / file.file));
    EXPECT_EQ(markers.size(), listed.size());
    for (const auto& expected : listed) {
      const InterchangeMarker* marker = Named(markers, file.upperCase ? Upper(expected.name) : expected.name);
      ASSERT_NE(marker, nullptr) << expected.name;
      EXPECT_EQ(marker->start, Held(expected.spanStart, file.precision)) << expected.name;
      if (file.durations) {
        EXPECT_EQ(marker->duration, expected.spanLength) << expected.name;
      }
      EXPECT_EQ(marker->type, expected.type) << expected.name;  // from the colour
    }
  }
}

std::string RunExport(const char* format) {
  // WebVTT chapters hold the Chapter markers unless told otherwise.
  std::vector<std::string> args = {"collect", cli_test::SamplePath(), "--format", format};
  if (std::string(format) == "webvtt") args.insert(args.end(), {"--types", "all"});
  const auto run = cli_test::RunTool(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST(InterchangeImport, ExportsRoundTripNamesAndTimes) {
  const struct {
    const char* format;
    const char* fileName;
    Precision precision;
    bool durations;
  } kFormats[] = {{"otio", "x.otio", Precision::kExact, true},
                  {"fcpxml", "x.fcpxml", Precision::kFrame25, false},  // FCPXML times lie on frames
                  {"edl", "x.edl", Precision::kFrame25, false},
                  {"fcp7", "x.xml", Precision::kFrame25, false},
                  {"webvtt", "x.vtt", Precision::kMillisecond, false}};
  const auto collected = CollectMarkers(LoadSample());
  for (const auto& format : kFormats) {
    SCOPED_TRACE(format.format);
    const auto markers = InterchangeImport::Read(format.fileName, RunExport(format.format));
    ASSERT_EQ(markers.size(), collected.size());
    for (const auto& expected : collected) {
      const InterchangeMarker* marker = Named(markers, expected.name);
      ASSERT_NE(marker, nullptr) << expected.name;
      EXPECT_EQ(marker->start, Held(expected.spanStart, format.precision)) << expected.name;
      if (format.durations) {
        EXPECT_EQ(marker->duration, expected.spanLength) << expected.name;
      }
    }
  }
}

// Through the XMP and back: each time exact at the rate it came at.
TEST(InterchangeImport, WrittenTracksKeepEveryTimeExact) {
  std::vector<InterchangeMarker> markers(6);
  markers[0] = {"ntsc frame", "", "Cue", 8475667200 * 7, 8475667200, 30000, 1001, ""};
  markers[1] = {"one tick", "", "Cue", 1, 0, kTicks, 1, "id-1"};
  markers[2] = {"pal frame", "c", "Chapter", 3 * kTicks / 25, 0, 25, 1, ""};
  markers[3] = {"caller rate", "", "Chapter", 12345, 0, 25, 1, ""};  // not a frame of 25: ticks
  // Whole frames of a rate finer than the tick rate (an FCPXML frameDuration
  // of 1/3333333333333s), whose frame counts would read back as no time.
  markers[4] = {"fine rate", "", "Comment", 6 * kTicks, 4 * kTicks, 3333333333333, 1, ""};
  markers[5] = {"fine rate 2", "", "Comment", 20 * kTicks, 0, 3333333333333, 1, ""};
  SXMPMeta meta;
  InterchangeImport::WriteTracks(meta, markers);
  std::vector<boost::shared_ptr<qelchrono::Marker>> back;
  qelchrono::ReadAllMarkers(meta, back);
  ASSERT_EQ(back.size(), markers.size());
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> times;
  for (const auto& marker : back)
    times[qelcore::utility::UTF16to8(marker->GetName())] = {marker->GetStartTime().GetTicks(),
                                                               marker->GetDuration().GetTicks()};
  for (const auto& marker : markers)
    EXPECT_EQ(times[marker.name], std::make_pair(marker.start, marker.duration)) << marker.name;
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DM, "Tracks"), 3);
  std::string rate;
  meta.GetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "frameRate", &rate, nullptr);
  EXPECT_EQ(rate, "f30000s1001");  // the frame rate, not the one-tick marker's
}

// range_in_parent by hand: a track's items follow one another (transitions
// take no time), a stack's children all start at 0, and an item's markers
// are in its source time, less its source_range start.
TEST(InterchangeImport, OtioMarkersOfNestedItemsMapAsRangeInParent) {
  auto time = [](double value, double rate) {
    return "{\"OTIO_SCHEMA\":\"RationalTime.1\",\"rate\":" + std::to_string(rate) + ",\"value\":" +
           std::to_string(value) + "}";
  };
  auto range = [&](double start, double duration, double rate) {
    return "{\"OTIO_SCHEMA\":\"TimeRange.1\",\"start_time\":" + time(start, rate) + ",\"duration\":" +
           time(duration, rate) + "}";
  };
  auto markerAt = [&](const char* name, double at) {
    return std::string("{\"OTIO_SCHEMA\":\"Marker.2\",\"name\":\"") + name + "\",\"color\":\"BLUE\",\"marked_range\":" +
           range(at, 0, 24) + "}";
  };
  const std::string otio =
      "{\"OTIO_SCHEMA\":\"Timeline.1\",\"global_start_time\":" + time(86400, 24) +
      ",\"tracks\":{\"OTIO_SCHEMA\":\"Stack.1\",\"children\":[{\"OTIO_SCHEMA\":\"Track.1\",\"children\":["
      "{\"OTIO_SCHEMA\":\"Gap.1\",\"source_range\":" + range(0, 48, 24) + "},"
      "{\"OTIO_SCHEMA\":\"Transition.1\",\"in_offset\":" + time(12, 24) + ",\"out_offset\":" + time(12, 24) + "},"
      "{\"OTIO_SCHEMA\":\"Clip.2\",\"source_range\":" + range(240, 120, 24) + ",\"markers\":[" + markerAt("in clip", 264) +
      "]},"
      "{\"OTIO_SCHEMA\":\"Stack.1\",\"source_range\":" + range(24, 48, 24) + ",\"children\":["
      "{\"OTIO_SCHEMA\":\"Track.1\",\"children\":[{\"OTIO_SCHEMA\":\"Clip.2\",\"media_references\":{\"DEFAULT_MEDIA\":"
      "{\"OTIO_SCHEMA\":\"ExternalReference.1\",\"available_range\":" + range(1000, 100, 24) + "}},"
      "\"markers\":[" + markerAt("in nested", 1030) + "]}]}]}"
      "],\"markers\":[" + markerAt("on track", 12) + "]}],\"markers\":[" + markerAt("on stack", 1) + "]}}";
  const auto markers = InterchangeImport::ReadOTIO(otio);
  const std::map<std::string, std::int64_t> expected = {
      {"on stack", kTicks / 24},
      {"on track", kTicks / 2},
      {"in clip", 3 * kTicks},  // 2 s of gap + (264 - 240) frames
      // gap 2 s + clip 5 s, the stack trimmed by 1 s, the clip's media from 1000
      {"in nested", 7 * kTicks - kTicks + 30 * kTicks / 24}};
  ASSERT_EQ(markers.size(), expected.size());
  for (const auto& marker : markers) {
    EXPECT_EQ(marker.start, expected.at(marker.name)) << marker.name;
    EXPECT_EQ(marker.type, "Comment");
    EXPECT_EQ(marker.rateNumerator, 24) << marker.name;
  }
}

// Times keep the sequence's own count (tcStart is where it starts, not
// subtracted), as OpenTimelineIO reads them and as EDL record timecodes are.
TEST(InterchangeImport, FcpxmlMarkersOfConnectedClipsInSequenceTime) {
  const std::string fcpxml = R"(<?xml version="1.0"?>
<fcpxml version="1.9"><resources><format id="f" frameDuration="1001/30000s"/></resources>
<library><event><project><sequence format="f" tcStart="3600s"><spine>
  <gap offset="3600s" duration="10s"><chapter-marker start="1s" value="gap chapter"/></gap>
  <asset-clip offset="3610s" start="100s" duration="20s">
    <asset-clip lane="1" offset="105s" start="50s" duration="2s"><marker start="51s" duration="1001/30000s" value="connected" completed="1"/></asset-clip>
    <marker start="102s" value="plain" note="n"/>
  </asset-clip>
</spine></sequence></project></event></library></fcpxml>)";
  const auto markers = InterchangeImport::ReadFCPXML(fcpxml);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0].name, "gap chapter");
  EXPECT_EQ(markers[0].start, 3601 * kTicks);
  EXPECT_EQ(markers[0].type, "Chapter");
  EXPECT_EQ(markers[1].name, "connected");
  EXPECT_EQ(markers[1].start, 3616 * kTicks);  // 3610 + (105 - 100) + (51 - 50)
  EXPECT_EQ(markers[1].duration, 8475667200);
  EXPECT_EQ(markers[1].type, "Cue");
  EXPECT_EQ(markers[2].start, 3612 * kTicks);
  EXPECT_EQ(markers[2].comment, "n");
  EXPECT_EQ(markers[2].type, "Comment");
  EXPECT_EQ(markers[2].rateNumerator, 30000);  // the sequence's rate, though 12 s is no whole frame of it
}

TEST(InterchangeImport, WebVttCuesBecomeChapters) {
  const auto markers = InterchangeImport::ReadWebVTT(
      "\xEF\xBB\xBFWEBVTT - chapters\r\nKind: chapters\r\n\r\nNOTE a --> comment\r\n\r\nintro\r\n"
      "00:01.500 --> 00:02.000 align:start\r\nFish &amp; <i>chips</i>\r\nsecond line\r\n\r\n"
      "01:00:00.001 --> 01:00:00.002\r\nlate\r\n");
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].name, "Fish & <i>chips</i> second line");
  EXPECT_EQ(markers[0].start, kTicks * 3 / 2);
  EXPECT_EQ(markers[0].duration, kTicks / 2);
  EXPECT_EQ(markers[0].type, "Chapter");
  EXPECT_EQ(markers[1].start, 3600 * kTicks + kTicks / 1000);
}

}  // namespace

namespace {

// Texts XMP cannot hold are refused whole, never cut or patched: the import
// fails with one line naming the interchange file, the place and the reason,
// and nothing is written.
TEST(InterchangeImport, TextsXmpCannotHoldAreRefusedWhole) {
  const struct {
    const char* file;
    std::string text;
    const char* reason;
  } kCases[] = {
      {"control.fcpxml", R"(<fcpxml><sequence><marker start="0s" value="a&#1;b"/></sequence></fcpxml>)",
       "line 1: the name holds a control character"},
      {"utf8.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nbad \xff byte\n", "line 3: the name is not valid UTF-8"},
      {"nul.edl", std::string("001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n* LOC: 00:00:00:00 RED a\0b\n", 86),
       "NUL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    cli_test::TempDir dir;
    cli_test::WriteFile(dir / c.file, c.text);
    const auto run = cli_test::RunTool({"markers", "set", cli_test::SamplePath(), "--from", (dir / c.file).string(),
                                        "-o", (dir / "out.xmp").string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(cli_test::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xmp"));
  }
}

}  // namespace

namespace {

// The one text rule holds for every reader, however the format writes a
// NUL: refused where it stands, never cut (pugixml's own decoding of
// "&#0;" would end the name there).
TEST(InterchangeImport, ANulIsRefusedInEveryFormat) {
  const struct {
    const char* file;
    std::string text;
    const char* reason;
  } kCases[] = {
      {"reference.fcpxml", R"(<fcpxml><sequence><marker start="0s" value="a&#0;b"/></sequence></fcpxml>)",
       "line 1: a NUL character ('&#0;') in a text"},
      {"hex.fcpxml", "<fcpxml><sequence>\n<marker start=\"0s\" note=\"&#x000;\" value=\"v\"/></sequence></fcpxml>",
       "line 2: a NUL character"},
      {"raw.fcpxml", std::string("<fcpxml><sequence><marker start=\"0s\" value=\"a\0b\"/></sequence></fcpxml>", 67),
       "line 1: a NUL byte in the text"},
      {"name.xml",
       "<xmeml version=\"5\"><sequence><rate><timebase>25</timebase></rate>\n"
       "<marker><name>a&#0;b</name><in>1</in><out>-1</out></marker></sequence></xmeml>",
       "line 2: a NUL character"},
      {"escape.otio",
       R"({"OTIO_SCHEMA":"Timeline.1","tracks":{"OTIO_SCHEMA":"Stack.1","markers":[{"OTIO_SCHEMA":"Marker.2",
          "name":"a\u0000b","marked_range":{"OTIO_SCHEMA":"TimeRange.1",
          "start_time":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":1},
          "duration":{"OTIO_SCHEMA":"RationalTime.1","rate":24,"value":0}}}]}})",
       "the name holds a NUL character"},
      {"cue.vtt", std::string("WEBVTT\n\n00:00.000 --> 00:01.000\na\0b\n", 36), "line 3: the name holds a NUL character"},
      {"loc.edl", std::string("001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n* LOC: 00:00:00:00 RED a\0b\n", 86),
       "line 2: NUL byte"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    cli_test::TempDir dir;
    cli_test::WriteFile(dir / c.file, c.text);
    const auto run = cli_test::RunTool({"markers", "set", cli_test::SamplePath(), "--from", (dir / c.file).string(),
                                        "-o", (dir / "out.xmp").string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(cli_test::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xmp"));
  }
}

// References decode whole (any character but NUL, the five entities), an
// attribute's literal line break is a space as XML says, one written as a
// reference stays a line break.
TEST(InterchangeImport, FcpxmlTextsDecodeWhole) {
  const auto markers = InterchangeImport::ReadFCPXML(
      "<fcpxml><sequence><marker start=\"0s\" value=\"&lt;a&gt; &amp; &quot;b&apos; &#233;&#x1F600;&#10;x\ny&#0000000065;\"/>"
      "</sequence></fcpxml>");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].name, "<a> & \"b' \xC3\xA9\xF0\x9F\x98\x80\nx yA");
}

TEST(InterchangeImport, WebVttLinesMayEndInCrOnly) {
  for (const char* end : {"\r", "\n", "\r\n"}) {
    const std::string e = end;
    const auto markers = InterchangeImport::ReadWebVTT("WEBVTT" + e + e + "00:01.000 --> 00:02.000" + e + "one" + e +
                                                       "two" + e + e + "00:03.000 --> 00:04.000" + e + "three" + e);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].name, "one two");
    EXPECT_EQ(markers[1].start, 3 * kTicks);
  }
}

// FCP 7 XML as OpenTimelineIO's fcp_xml maps it: sequence markers at their
// frames, clip markers through the clip's start and in point, a clip after
// a transition from its cut point, an NTSC rate as N*1000/1001.
TEST(InterchangeImport, Fcp7MarkersOfTheSequenceAndItsClips) {
  const auto markers = InterchangeImport::ReadFCP7XML(R"(<?xml version="1.0"?>
<xmeml version="4"><project><children><sequence id="s">
  <rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate>
  <media><video><track>
    <clipitem id="a"><start>0</start><end>50</end><in>10</in><out>60</out>
      <marker><name>in a</name><comment>note</comment><in>20</in><out>-1</out></marker></clipitem>
    <transitionitem><start>40</start><end>60</end><alignment>center</alignment></transitionitem>
    <clipitem id="b"><start>-1</start><end>90</end><in>100</in><out>140</out>
      <rate><timebase>25</timebase></rate>
      <marker><name>in b</name><in>110</in><out>115</out></marker></clipitem>
  </track></video>
  <audio><track currentExplodedTrackIndex="1" totalExplodedTrackCount="2"><clipitem id="x"><start>0</start><end>9</end>
    <marker><name>second channel</name><in>1</in><out>-1</out></marker></clipitem></track></audio></media>
  <marker><name>on the sequence</name><in>300</in><out>330</out></marker>
</sequence></children></project></xmeml>)");
  ASSERT_EQ(markers.size(), 3u);
  const std::int64_t frame30 = kTicks * 1001 / 30000;
  EXPECT_EQ(markers[0].name, "on the sequence");
  EXPECT_EQ(markers[0].start, 300 * frame30);
  EXPECT_EQ(markers[0].duration, 30 * frame30);
  EXPECT_EQ(markers[0].rateNumerator, 30000);
  EXPECT_EQ(markers[1].name, "in a");
  EXPECT_EQ(markers[1].comment, "note");
  EXPECT_EQ(markers[1].start, 10 * frame30);  // clip frame 20, in 10, at 0
  EXPECT_EQ(markers[1].duration, 0);
  // b starts at the cut point 50, its in advanced by the 10 track frames
  // from the transition's start to it.
  EXPECT_EQ(markers[2].start, 50 * frame30 + 110 * kTicks / 25 - (100 * kTicks / 25 + 10 * frame30));
  EXPECT_EQ(markers[2].duration, 5 * kTicks / 25);
  EXPECT_EQ(markers[2].rateNumerator, 25);
}

}  // namespace
