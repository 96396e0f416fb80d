// The FCPXML export: clips at their places on frame boundaries, each marker
// in its clip's own time mapping back to its clipped start.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTrack.h>

#include "InterchangeTestSupport.h"

namespace {

using namespace interchange_test;

// Exports the sample, parses the XML back and walks the gap with its connected clips, checking
// each clip against SamplePlacements. Markers are put back on sequence time along the way and
// compared with what CollectMarkers reports for the same sample.
TEST(FCPXMLExport, SampleMarkersMapFromClipTimeToTheirClippedStarts) {
  const std::string xml = qelchrono::FCPXMLExport::Write(LoadSample(), {});
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
  EXPECT_STREQ(document.child("fcpxml").attribute("version").value(), "1.9");
  const pugi::xml_node sequence = document.select_node("/fcpxml/library/event/project/sequence").node();
  // A null pugixml node answers every lookup with another null or an empty string, so without
  // these asserts a wrong path would only show up later as odd mismatches.
  ASSERT_TRUE(sequence);
  const pugi::xml_node gap = sequence.child("spine").child("gap");
  ASSERT_TRUE(gap);

  // A marker as read back, with start in sequence ticks.
  struct Found {
    std::string name;
    std::int64_t start;
    bool chapter;
  };
  std::vector<Found> found;
  // A marker's start counts in its parent's local time, which reads start at the parent's offset.
  // With offset 10 s and start 4 s, a marker at 6 s lies at 12 s in the sequence. Children such as
  // timeMap are skipped by name.
  auto addMarkers = [&](const pugi::xml_node& parent, std::int64_t offset, std::int64_t start) {
    for (const pugi::xml_node& child : parent.children())
      if (!std::strcmp(child.name(), "marker") || !std::strcmp(child.name(), "chapter-marker"))
        found.push_back({child.attribute("value").value(),
                         offset + FcpTicks(child.attribute("start").value()) - start,
                         !std::strcmp(child.name(), "chapter-marker")});
  };
  // Markers directly in the gap are taken as sequence time already, hence no shift.
  addMarkers(gap, 0, 0);
  std::size_t clips = 0;
  for (const pugi::xml_node& clip : gap.children("asset-clip")) {
    const std::int64_t offset = FcpTicks(clip.attribute("offset").value());
    const std::int64_t start = FcpTicks(clip.attribute("start").value());
    // Clips pair with placements by document order; at() throws on a surplus clip instead of
    // reading past the end.
    const auto& expected = SamplePlacements().at(clips++);
    EXPECT_STREQ(clip.attribute("name").value(), expected.title);
    EXPECT_EQ(offset, Seconds(expected.place));
    if (expected.speed == 1.0) {
      EXPECT_EQ(start, Seconds(expected.fromStart));
      EXPECT_FALSE(clip.child("timeMap"));
    } else {
      // Retimed: local 0 .. duration onto the source stretch it plays.
      EXPECT_EQ(start, 0);
      const pugi::xml_node first = clip.child("timeMap").child("timept");
      const pugi::xml_node last = first.next_sibling("timept");
      ASSERT_TRUE(first && last);
      // Source seconds consumed: 8 s at speed -0.5 from 2 s plays 4 s, so the map runs from 6 s
      // down to 2 s.
      const double played = expected.length * std::fabs(expected.speed);
      const double sourceFirst = expected.speed < 0 ? expected.fromStart + played : expected.fromStart;
      const double sourceLast = expected.speed < 0 ? expected.fromStart : expected.fromStart + played;
      EXPECT_EQ(FcpTicks(first.attribute("time").value()), 0);
      EXPECT_EQ(FcpTicks(first.attribute("value").value()), Seconds(sourceFirst));
      EXPECT_EQ(FcpTicks(last.attribute("time").value()), Seconds(expected.length));
      EXPECT_EQ(FcpTicks(last.attribute("value").value()), Seconds(sourceLast));
    }
    EXPECT_EQ(FcpTicks(clip.attribute("duration").value()), Seconds(expected.length));
    EXPECT_EQ(offset % (kTicks / 25), 0) << "clip off the frame grid";
    addMarkers(clip, offset, start);
  }
  EXPECT_EQ(clips, 4u);

  const auto collected = CollectMarkers(LoadSample());
  ASSERT_EQ(found.size(), collected.size());
  // Matching goes by name because found lists gap markers before clip markers, so sample names
  // must be distinct. Integer division floors the start to its frame: 1.03 s is in frame 25 and is
  // expected at 1.00 s.
  for (const auto& marker : collected) {
    auto it = std::find_if(found.begin(), found.end(), [&](const Found& f) { return f.name == marker.name; });
    ASSERT_NE(it, found.end()) << marker.name;
    // On the frame that holds it, as FCPXML requires.
    EXPECT_EQ(it->start, marker.spanStart / (kTicks / 25) * (kTicks / 25)) << marker.name;
    EXPECT_EQ(it->chapter, marker.type == "Chapter") << marker.name;
  }
}

TEST(FCPXMLExport, HostileNamesStayWellFormed) {
  SXMPMeta meta;
  qelchrono::XMPDocOpsTemporal document;
  document.NewXMP(&meta, "video/mp4", 0);
  qelchrono::XMPTrack track("Notes", "Comment", 25, 1);
  // The tab here and the line break in the comment survive only as character references, since XML
  // parsing turns literal ones in an attribute into spaces.
  const std::string name = "a \"<b>\" & 'c'\t]]> end";
  track.AddMarker(qelchrono::XMPTemporalMetadataInfo(name.c_str(), "x\ny", 0, 0, "Comment", "", "", "", {}, "", "",
                                                     nullptr, nullptr));
  document.AddTrack("Notes", track);
  document.PrepareForSave("video/mp4", 0);
  std::string xml;
  // XMP_Error is not a std::exception, so gtest could not print its message by itself.
  try {
    xml = qelchrono::FCPXMLExport::Write(meta, {});
  } catch (const XMP_Error& e) {
    FAIL() << e.GetErrMsg();
  }
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(xml.c_str())) << xml;
  const pugi::xml_node marker = parsed.select_node("//marker").node();
  ASSERT_TRUE(marker) << xml;
  EXPECT_STREQ(marker.attribute("value").value(), name.c_str());
  EXPECT_STREQ(marker.attribute("note").value(), "x\ny");
}

}  // namespace
