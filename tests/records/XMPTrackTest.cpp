/*
 * Checks a track as an ordered container of markers with a name, a type and a frame rate. One
 * helper makes markers that differ only in start time and name, and another lists the names in
 * stored order, so the ordering tests can compare plain string lists. The tests cover
 * construction, insertion with and without a position hint, removal, copying and the link between
 * a marker and its key.
 */
#include <qelchrono/XMPTrack.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;

namespace {

XMPTemporalMetadataInfo MarkerAt(std::int64_t start, const char* name) {
  return XMPTemporalMetadataInfo(name, "", start, 0, "", "", "", "", {}, "", "", nullptr, nullptr);
}

// Follows the container's own order without sorting, so the result shows where each marker was
// placed.
std::vector<std::string> NamesInOrder(const XMPTrack& track) {
  std::vector<std::string> names;
  for (const auto& entry : track.GetMarkers()) names.push_back(*entry.second.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_Name));
  return names;
}

}  // namespace

TEST(XMPTrack, ConstructorDefaults) {
  struct Case {
    XMPTrack track;
    const char* name;
    const char* type;
    std::int64_t numerator, denominator;
  };
  // A rate given as one number gets denominator 1, and 50/2 is kept as passed, not reduced to
  // 25/1.
  const Case cases[] = {
      {XMPTrack(), "", "", 1, 1},
      {XMPTrack(25), "", "", 25, 1},
      {XMPTrack(30000, 1001), "", "", 30000, 1001},
      {XMPTrack("Chapters", 24, 1), "Chapters", "", 24, 1},
      {XMPTrack("Chapters", "Chapter", 50, 2), "Chapters", "Chapter", 50, 2},
  };
  for (const Case& c : cases) {
    std::string name = "stale", type = "stale";
    c.track.GetTrackName(&name);
    c.track.GetTrackType(&type);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(c.track.GetFrameRateNumerator(), c.numerator);
    EXPECT_EQ(c.track.GetFrameRateDenominator(), c.denominator);
    EXPECT_TRUE(c.track.GetMarkers().empty());
  }
}

TEST(XMPTrack, MarkersAreKeptInTimeOrderEqualStartsInInsertionOrder) {
  XMPTrack track;
  // INT64_MAX is an ordinary key here: added first, it must still end up last. The three markers
  // at 20 then show that ties keep the order of the calls.
  track.AddMarker(MarkerAt(std::numeric_limits<std::int64_t>::max(), "unspecified"));
  track.AddMarker(MarkerAt(20, "b1"));
  track.AddMarker(MarkerAt(-5, "negative"));
  track.AddMarker(MarkerAt(20, "b2"));
  track.AddMarker(MarkerAt(10, "a"));
  track.AddMarker(MarkerAt(20, "b3"));
  EXPECT_EQ(NamesInOrder(track),
            (std::vector<std::string>{"negative", "a", "b1", "b2", "b3", "unspecified"}));
}

TEST(XMPTrack, HintedInsertRemoveAndClear) {
  XMPTrack track;
  auto last = track.AddMarker(MarkerAt(10, "first"));
  track.AddMarker(track.MarkerListIteratorEnd(), MarkerAt(30, "third"));
  // The iterator from the first insertion is still usable after the second. Its successor is now
  // the marker at 30, the right position for 20.
  track.AddMarker(std::next(last), MarkerAt(20, "second"));
  EXPECT_EQ(NamesInOrder(track), (std::vector<std::string>{"first", "second", "third"}));

  track.RemoveMarker(std::next(track.MarkerListIteratorBegin()));
  EXPECT_EQ(NamesInOrder(track), (std::vector<std::string>{"first", "third"}));

  const XMPTrack copy = track;  // a value: copies every marker
  track.ClearMarkers();
  EXPECT_TRUE(track.GetMarkers().empty());
  EXPECT_EQ(copy.GetMarkers().size(), 2u);
}

TEST(XMPTrack, KeyIsTakenWhenTheMarkerIsAdded) {
  XMPTrack track;
  XMPTemporalMetadataInfo marker = MarkerAt(100, "m");
  track.AddMarker(marker);
  // Replacing the value leaves the key at 100 although the new marker starts at 5. To move a
  // marker in the order, remove it and add it again.
  track.MarkerListIteratorBegin()->second = MarkerAt(5, "changed");
  EXPECT_EQ(track.GetMarkers().begin()->first, 100);
  EXPECT_EQ(track.GetMarkers().begin()->second.GetStartTime(), 5);
}

TEST(XMPTrack, SettersReplaceTexts) {
  XMPTrack track("old", "oldType", 1, 1);
  track.SetTrackName("Chapters");
  track.SetTrackType(nullptr);  // null reads as ""
  std::string name, type = "stale";
  track.GetTrackName(&name);
  track.GetTrackType(&type);
  EXPECT_EQ(name, "Chapters");
  EXPECT_EQ(type, "");
}
