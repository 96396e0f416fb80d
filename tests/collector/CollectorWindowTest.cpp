// The top document alone: windows, the one-tick rule, clipping, the
// "Base Document" record, marker fields and debug_Dump.

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectorTestSupport.h"

namespace {

using namespace collector_test;
using qelchrono::XMPTemporalMetadataCollector;
using qelchrono::XMPTemporalMetadataInfo;
using Collector = XMPTemporalMetadataCollector;

// Leaves out the "Base Document" record, so sizes and indices in the results count markers alone.
constexpr unsigned char kMarkersOnly = Collector::kCollectBaseDocumentMarkers;

// Top document "xmp.iid:top" with one track of the given markers (seconds).
SXMPMeta TopWithMarkers(const std::vector<MarkerSpec>& markers) {
  // The empty frame rate is not written to the packet, and plain numbers in the markers then count
  // as seconds.
  return Composition(DocumentSpec{"xmp.iid:top", {TrackSpec{"T", "", markers}}, {}});
}

// The markers are listed out of time order, so the expected lists also check the sorting:
// "across1000" at 995 s precedes "endsAt1000" at 999 s although the array has them the other way
// round. "endsAt0" covers -5 s to 0 s and appears in neither list, because a marker that ends
// where the window starts does not reach into it.
TEST(CollectorWindow, OneTickRuleAtBothEnds) {
  const SXMPMeta xmp = TopWithMarkers({{"1000", "", "at1000"},
                                       {"0", "", "at0"},
                                       {"999", "1", "endsAt1000"},
                                       {"995", "10", "across1000"},
                                       {"-5", "5", "endsAt0"},
                                       {"-5", "6", "intoWindow"}});
  // A marker starting at 1000 s is in the window 0 ... 1000 s only when the
  // window is one tick longer. ("intoWindow" is clipped to 0 and follows
  // "at0" there in array order.)
  EXPECT_EQ(Names(Collect(kMarkersOnly, xmp, 0, Seconds(1000))),
            (std::vector<std::string>{"at0", "intoWindow", "across1000", "endsAt1000"}));
  // The extra tick moves the exclusive end just past 1000 s, so 1000 s becomes the last tick
  // inside.
  EXPECT_EQ(Names(Collect(kMarkersOnly, xmp, 0, Seconds(1000) + 1)),
            (std::vector<std::string>{"at0", "intoWindow", "across1000", "endsAt1000", "at1000"}));

  // A zero-length marker at t is collected for windowStart <= t < windowEnd.
  const SXMPMeta point = TopWithMarkers({{"10", "", "p"}});
  // A window of one tick starting at the marker is the smallest one that holds it.
  EXPECT_EQ(Collect(kMarkersOnly, point, Seconds(10), 1).size(), 1u);
  // This window ends exactly at the marker, and the end is exclusive.
  EXPECT_EQ(Collect(kMarkersOnly, point, Seconds(10) - 1, 1).size(), 0u);
  EXPECT_EQ(Collect(kMarkersOnly, point, Seconds(10) + 1, Seconds(5)).size(), 0u);
  // An empty window holds nothing, not even a point at its own start.
  EXPECT_EQ(Collect(kMarkersOnly, point, Seconds(10), 0).size(), 0u);
}

// The window is 10 s to 20 s. "left" runs from 5 s to 15 s and keeps its last 5 s; "right" runs
// from 18 s to 28 s and keeps its first 2 s. The key follows the clipped start, so "left" is filed
// under 10 s and not 5 s.
TEST(CollectorWindow, MarkersAreClippedToTheWindow) {
  const SXMPMeta xmp = TopWithMarkers({{"5", "10", "left"}, {"12", "2", "inside"}, {"18", "10", "right"}});
  const std::vector<Found> found = Collect(kMarkersOnly, xmp, Seconds(10), Seconds(10));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (Found{Seconds(10), "left", "xmp.iid:top", Seconds(10), Seconds(5), "linear"}));
  EXPECT_EQ(found[1], (Found{Seconds(12), "inside", "xmp.iid:top", Seconds(12), Seconds(2), "linear"}));
  EXPECT_EQ(found[2], (Found{Seconds(18), "right", "xmp.iid:top", Seconds(18), Seconds(2), "linear"}));

  // Start and duration stay the unclipped ones.
  const Collector collector(kMarkersOnly, xmp, Seconds(10), Seconds(10));
  // The smallest key is 10 s, so the first record is "left". The reference points into the
  // collector's own collection, so the collector has to be a named object that outlives it.
  const XMPTemporalMetadataInfo& left = collector.GetXMPTemporalMetadataInfoCollection().begin()->second;
  EXPECT_EQ(left.GetInfoForm(), XMPTemporalMetadataInfo::kInfoForm_MarkerReportback);
  EXPECT_EQ(left.GetStartTime(), Seconds(5));
  EXPECT_EQ(left.GetDuration(), Seconds(10));
}

TEST(CollectorWindow, NegativeAndUnspecifiedDurations) {
  // "late" lies far out, so that an open window is told apart from one with a merely large end.
  const SXMPMeta xmp = TopWithMarkers({{"5", "", "a"}, {"15", "", "b"}, {"1000000", "", "late"}});

  // A negative duration is the same window counted backwards from its start.
  EXPECT_EQ(Names(Collect(kMarkersOnly, xmp, Seconds(20), -Seconds(10))), (std::vector<std::string>{"b"}));
  // The forward form of the same window, 10 s to 20 s: "b" at 15 s is inside and "a" at 5 s is
  // not.
  EXPECT_EQ(Names(Collect(kMarkersOnly, xmp, Seconds(10), Seconds(10))), (std::vector<std::string>{"b"}));
  // The base record keeps the document's range as given.
  const std::vector<Found> backwards =
      Collect(Collector::kCollectBaseDocumentReport, xmp, Seconds(20), -Seconds(10));
  ASSERT_EQ(backwards.size(), 1u);
  // The range is not turned round here: the key stays at 20 s and the duration negative, although
  // markers are matched against 10 s to 20 s.
  EXPECT_EQ(backwards[0], (Found{Seconds(20), "Base Document", "xmp.iid:top", Seconds(20), -Seconds(10), "linear"}));

  // Unspecified runs to the end of time, also from before 0.
  EXPECT_EQ(Names(Collect(kMarkersOnly, xmp, 0, kUnspecified)), (std::vector<std::string>{"a", "b", "late"}));
  const std::vector<Found> open = Collect(Collector::kCollectDefaultOptions, xmp, -Seconds(5), kUnspecified);
  // The base record and three markers. The base record comes first because its key of -5 s is
  // below that of "a" at 5 s.
  ASSERT_EQ(open.size(), 4u);
  EXPECT_EQ(open[0], (Found{-Seconds(5), "Base Document", "xmp.iid:top", -Seconds(5), kUnspecified, "linear"}));

  // A window after the last marker yields the report record only.
  const std::vector<Found> after = Collect(Collector::kCollectDefaultOptions, xmp, Seconds(2000000), kUnspecified);
  // Adding this start to the unspecified duration would not fit in 64 bits, so the case also
  // covers an open window whose end cannot be had by plain addition.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, "Base Document");
}

TEST(CollectorWindow, BaseDocumentRecordAndMarkerFields) {
  const SXMPMeta xmp = Composition(DocumentSpec{
      "xmp.iid:top",
      {TrackSpec{"Track", "f25", {MarkerSpec{"50", "25f30", "m", "", {{"k1", "v1"}, {"keywordExtQELv1_x", "{}"}}}}}},
      {}});
  // Without an options argument both the base record and the marker are collected.
  const Collector collector(xmp, 0, Seconds(100));
  const auto& records = collector.GetXMPTemporalMetadataInfoCollection();
  ASSERT_EQ(records.size(), 2u);

  // The base record has key 0 and the marker key 2 s, which fixes their positions in the
  // collection.
  const XMPTemporalMetadataInfo& base = records.begin()->second;
  EXPECT_EQ(base.GetInfoForm(), XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback);
  EXPECT_EQ(*base.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_Name), "Base Document");
  EXPECT_EQ(*base.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ComponentMetadataInstanceID),
            "xmp.iid:top");
  EXPECT_EQ(base.GetStartTime(), 0);
  EXPECT_EQ(base.GetStartTimeFrameRateNumerator(), 1);
  // The document's own duration stays unspecified; the requested 100 s show only in the clipped
  // duration.
  EXPECT_EQ(base.GetDuration(), kUnspecified);
  EXPECT_EQ(base.GetDurationFrameRateDenominator(), 1);
  EXPECT_EQ(base.GetReportedClippedDuration(), Seconds(100));
  EXPECT_EQ(base.GetExtension(), nullptr);

  // Times at the track's rate, or at the rate the text carries.
  const XMPTemporalMetadataInfo& marker = std::next(records.begin())->second;
  // 50 frames at the track's 25 fps are 2 s.
  EXPECT_EQ(records.rbegin()->first, Seconds(2));
  EXPECT_EQ(marker.GetStartTime(), Seconds(2));
  EXPECT_EQ(marker.GetStartTimeFrameRateNumerator(), 25);
  // "25f30" carries its own rate, which wins over the track's. Multiplying before dividing keeps
  // the value exact: 211680000000 ticks.
  EXPECT_EQ(marker.GetDuration(), Seconds(25) / 30);
  EXPECT_EQ(marker.GetDurationFrameRateNumerator(), 30);
  EXPECT_EQ(*marker.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedTrackName), "Track");
  EXPECT_EQ(*marker.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedPartMapping), "linear");
  // Keyword cue points stay cue points here; the collector decodes nothing.
  ASSERT_EQ(marker.GetCuePointParamList().size(), 2u);
  EXPECT_EQ(*marker.GetCuePointParamList()[1].GetKeyPtr(), "keywordExtQELv1_x");
  EXPECT_TRUE(marker.GetKeywords().empty());
}

TEST(CollectorWindow, TakingTheRecordsMovesThemOut) {
  const SXMPMeta xmp = TopWithMarkers({MarkerSpec{"1", "", "one"}, MarkerSpec{"3", "", "three"}});
  Collector collector(xmp, 0, kUnspecified);
  // This has to be a copy made before the take, because a reference would see the collection
  // emptied by the next line.
  const Collector::InfoCollection expected = collector.GetXMPTemporalMetadataInfoCollection();
  const Collector::InfoCollection taken = collector.TakeXMPTemporalMetadataInfoCollection();
  // The base record at 0 and the markers at 1 s and 3 s.
  ASSERT_EQ(taken.size(), 3u);
  auto want = expected.begin();
  for (const auto& [key, info] : taken) {
    EXPECT_EQ(key, want->first);
    EXPECT_EQ(*info.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_Name),
              *want->second.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_Name));
    ++want;
  }
  EXPECT_TRUE(collector.GetXMPTemporalMetadataInfoCollection().empty());
  EXPECT_TRUE(collector.TakeXMPTemporalMetadataInfoCollection().empty());
}

// A "marker_guid" cue point never reaches the cue point list. It supplies the marker ID only if
// the marker has no GUID of its own, but it is removed even when the marker's own GUID wins.
TEST(CollectorWindow, MarkerGuidCuePoint) {
  const SXMPMeta xmp = TopWithMarkers({
      {"1", "", "fromCue", "", {{"a", "1"}, {"marker_guid", "cue-guid"}, {"b", "2"}}},
      {"2", "", "own", "own-guid", {{"marker_guid", "cue-guid"}}},
      // Each "marker_guid" cue point stands in for the absent GUID in turn:
      // the last one gives the marker ID.
      {"3", "", "twoCues", "", {{"marker_guid", "first-guid"}, {"marker_guid", "last-guid"}}},
  });
  const Collector collector(kMarkersOnly, xmp, 0, kUnspecified);
  const auto& records = collector.GetXMPTemporalMetadataInfoCollection();
  ASSERT_EQ(records.size(), 3u);
  // The start times of 1, 2 and 3 s are the keys, so the records are reached by position.
  const XMPTemporalMetadataInfo& fromCue = records.begin()->second;
  const XMPTemporalMetadataInfo& own = std::next(records.begin())->second;
  const XMPTemporalMetadataInfo& twoCues = records.rbegin()->second;
  EXPECT_EQ(*fromCue.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerID), "cue-guid");
  ASSERT_EQ(fromCue.GetCuePointParamList().size(), 2u);
  // The two remaining cue points close up and keep their order.
  EXPECT_EQ(*fromCue.GetCuePointParamList()[0].GetKeyPtr(), "a");
  EXPECT_EQ(*fromCue.GetCuePointParamList()[1].GetKeyPtr(), "b");
  EXPECT_EQ(*own.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerID), "own-guid");
  EXPECT_TRUE(own.GetCuePointParamList().empty());
  EXPECT_EQ(*twoCues.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerID), "last-guid");
  EXPECT_TRUE(twoCues.GetCuePointParamList().empty());
}

TEST(CollectorWindow, DebugDumpFramesEachRecord) {
  const SXMPMeta xmp = TopWithMarkers({{"1", "", "m"}});
  testing::internal::CaptureStdout();
  Collector(xmp, 0, Seconds(10)).debug_Dump();
  // Ends the capture, which must happen before the second one below starts: GoogleTest allows only
  // one capture of stdout at a time.
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string entering = "[DEBUG qelchrono::XMPTemporalMetadataCollector::debug_Dump()] Entering\n";
  const std::string exiting = "[DEBUG qelchrono::XMPTemporalMetadataCollector::debug_Dump()] Exiting\n\n";
  EXPECT_EQ(out.compare(0, entering.size(), entering), 0) << out;
  EXPECT_EQ(out.compare(out.size() - exiting.size(), exiting.size(), exiting), 0) << out;
  // Records are numbered from 1. The key is padded to 15 characters and the seconds to 20, with 15
  // decimals.
  EXPECT_NE(out.find("\n  MarkerInfo[1] Key='              0'='   0.000000000000000 secs'\n"), std::string::npos);
  EXPECT_NE(out.find("\n  MarkerInfo[2] Key='   254016000000'='   1.000000000000000 secs'\n"), std::string::npos);
  EXPECT_NE(out.find("[DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Entering"), std::string::npos);

  // A key at the unspecified time says so.
  testing::internal::CaptureStdout();
  // Starting at the unspecified time puts the base record's key there. Its 19 digits and the 24
  // characters of seconds are wider than the padding, so no blanks appear in the expected text.
  Collector(Collector::kCollectBaseDocumentReport, xmp, kUnspecified, 0).debug_Dump();
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "  MarkerInfo[1] Key='9223372036854775807'='36310201.077313147485256 secs'='TIME_UNSPECIFIED'\n"),
            std::string::npos);
}

}  // namespace
