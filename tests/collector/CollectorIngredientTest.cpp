// Nested documents: mapping through the parts, masks, pantry lookups,
// kCollectDAGOpt, reversed and scaled ingredients and the record order.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectorTestSupport.h"

namespace {

using namespace collector_test;
using Collector = qelchrono::XMPTemporalMetadataCollector;

// Leaves out the base document report, so results collected with this mask hold no Base record and
// start with the ingredients themselves.
constexpr unsigned char kNested = Collector::kCollectComponentReports | Collector::kCollectNestedMarkers;
// A 64-bit factor, so products such as 1000 * S are worked out in 64 bits and expected times can
// be written in seconds.
constexpr std::int64_t S = kTicksPerSecond;

// The ID is fixed, so a test that expects this record must name its top document xmp.iid:top.
Found Base(std::int64_t start, std::int64_t duration) {
  return Found{start, "Base Document", "xmp.iid:top", start, duration, "linear"};
}
// The start fills both time places of the expected record. The mapping needs to be passed only
// where an ingredient is expected to report something other than "linear".
Found Component(const std::string& id, std::int64_t start, std::int64_t duration,
                const std::string& mapping = "linear") {
  return Found{start, "ComponentMetadata", id, start, duration, mapping};
}
// Takes the times as they are reported on the top time line, after mapping and clipping, not as
// the marker spells them in its own document. A negative duration stands for a marker that runs
// backwards from its start.
Found Marker(const std::string& name, const std::string& id, std::int64_t start, std::int64_t duration,
             const std::string& mapping = "linear") {
  return Found{start, name, id, start, duration, mapping};
}

// With the rate left empty, marker times count whole seconds: "12" is 12 s.
TrackSpec Track(const std::vector<MarkerSpec>& markers) { return TrackSpec{"T", "", markers}; }

// The from part 10 ... 20 s lies at 100 ... 110 s, so a's time t maps to t + 90. "in" goes from 12
// to 102 s; "outsideFromPart" goes from 25 to 115 s, past the end, and is dropped. "overlapsStart"
// maps to 95 ... 105 s and keeps only 100 ... 105 s.
TEST(CollectorIngredients, MarkersMapThroughThePartsAndAreClippedToTheIngredient) {
  const SXMPMeta xmp = Composition(DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:a", "time:10d10", "time:100d10"}}},
                                   {DocumentSpec{"xmp.iid:a",
                                                 {Track({{"12", "", "in"},
                                                         {"25", "", "outsideFromPart"},
                                                         {"5", "10", "overlapsStart"}})},
                                                 {{"xmp.iid:b", "time:0d5", "time:50d5"}}},
                                    DocumentSpec{"xmp.iid:b", {Track({{"1", "", "inMissedIngredient"}})}}});
  // b lies at 50 s of a's own time, outside the stretch of a that is used.
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, xmp, 0, kUnspecified),
            (std::vector<Found>{Base(0, kUnspecified), Component("xmp.iid:a", 100 * S, 10 * S),
                                Marker("overlapsStart", "xmp.iid:a", 100 * S, 5 * S),
                                Marker("in", "xmp.iid:a", 102 * S, 0)}));

  // The record keeps the mapped, unclipped start and duration.
  const Collector collector(kNested, xmp, 0, kUnspecified);
  const auto& records = collector.GetXMPTemporalMetadataInfoCollection();
  // One component and two markers. The check must stop the test here, because the lines below step
  // past the first record without testing for the end.
  ASSERT_EQ(records.size(), 3u);
  // The second record is "overlapsStart": it is filed under its clipped start of 100 s, level with
  // the component but after it, while its own start stays 5 + 90 = 95 s.
  EXPECT_EQ(std::next(records.begin())->second.GetStartTime(), 95 * S);
  EXPECT_EQ(std::next(records.begin())->second.GetDuration(), 10 * S);
}

// The mask "All" on a also covers b below it, although b's own mask is "None": a mask further down
// cannot bring markers back. The unmasked sibling c shows that the effect stays within a's branch.
TEST(CollectorIngredients, MaskedIngredientsHideTheirMarkersAndThoseBelow) {
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top",
                   {},
                   {{"xmp.iid:a", "time:0d100", "time:0d100", "", "All"}, {"xmp.iid:c", "time:0d100", "time:0d100"}}},
      {DocumentSpec{"xmp.iid:a", {Track({{"1", "", "ma"}})}, {{"xmp.iid:b", "time:0d50", "time:0d50", "", "None"}}},
       DocumentSpec{"xmp.iid:b", {Track({{"2", "", "mb"}})}}, DocumentSpec{"xmp.iid:c", {Track({{"3", "", "mc"}})}}});
  const Found base = Base(0, 1000 * S);
  const Found a = Component("xmp.iid:a", 0, 100 * S);
  const Found b = Component("xmp.iid:b", 0, 50 * S);
  const Found c = Component("xmp.iid:c", 0, 100 * S);

  // Masking hides markers only; a and b still get their component reports, so the walk has to go
  // on below a masked ingredient.
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, xmp, 0, 1000 * S),
            (std::vector<Found>{base, a, b, c, Marker("mc", "xmp.iid:c", 3 * S, 0)}));
  // The ignore bit lifts the mask for the whole branch, so "mb" returns together with "ma".
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions | Collector::kCollectIgnoreMaskMarkers, xmp, 0, 1000 * S),
            (std::vector<Found>{base, a, b, c, Marker("ma", "xmp.iid:a", 1 * S, 0),
                                Marker("mb", "xmp.iid:b", 2 * S, 0), Marker("mc", "xmp.iid:c", 3 * S, 0)}));
  // Without component reports nothing is left to walk below a masked one.
  EXPECT_EQ(Collect(Collector::kCollectBaseDocumentReport | Collector::kCollectNestedMarkers, xmp, 0, 1000 * S),
            (std::vector<Found>{base, Marker("mc", "xmp.iid:c", 3 * S, 0)}));
}

// Three ways to look up an entry: an ID the pantry lacks, an empty ID, and an ID held twice. The
// empty ID finds nothing even though the pantry has an entry with an empty ID, so "entryWithoutID"
// must not turn up.
TEST(CollectorIngredients, IngredientsWithoutPantryEntryAreLeftOut) {
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top",
                   {},
                   {{"xmp.iid:missing", "time:0d10", "time:0d10"}, {"", "time:0d10", "time:0d10"}, {"xmp.iid:a"}}},
      {DocumentSpec{"", {Track({{"1", "", "entryWithoutID"}})}},
       DocumentSpec{"xmp.iid:a", {Track({{"2", "", "ma"}})}},
       DocumentSpec{"xmp.iid:a", {Track({{"3", "", "secondEntryOfA"}})}}});
  // Without parts, a runs open-ended from 0; the first pantry entry of an ID
  // is the one used.
  EXPECT_EQ(Collect(kNested, xmp, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:a", 0, kUnspecified), Marker("ma", "xmp.iid:a", 2 * S, 0)}));
}

// The fourth ingredient uses the same source stretch of s but places it at 5 ... 15 s, so it tells
// apart a key made of the ID alone from one that also takes in the placement.
TEST(CollectorIngredients, DagOptWalksEachVisitKeyOnce) {
  // s is reached from p1, from p2 and from the top, always at 0 ... 10 s.
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top",
                   {},
                   {{"xmp.iid:p1", "time:0d10", "time:0d10"},
                    {"xmp.iid:p2", "time:0d10", "time:0d10"},
                    {"xmp.iid:s", "time:0d10", "time:0d10"},
                    {"xmp.iid:s", "time:0d10", "time:5d10"}}},
      {DocumentSpec{"xmp.iid:p1", {Track({{"2", "", "m1"}})}, {{"xmp.iid:s", "time:0d10", "time:0d10"}}},
       DocumentSpec{"xmp.iid:p2", {Track({{"3", "", "m2"}})}, {{"xmp.iid:s", "time:0d10", "time:0d10"}}},
       DocumentSpec{"xmp.iid:s", {Track({{"1", "", "ms"}})}}});
  const Found p1 = Component("xmp.iid:p1", 0, 10 * S);
  const Found p2 = Component("xmp.iid:p2", 0, 10 * S);
  const Found s = Component("xmp.iid:s", 0, 10 * S);
  const Found sLater = Component("xmp.iid:s", 5 * S, 10 * S);
  const Found ms = Marker("ms", "xmp.iid:s", 1 * S, 0);
  const Found m1 = Marker("m1", "xmp.iid:p1", 2 * S, 0);
  const Found m2 = Marker("m2", "xmp.iid:p2", 3 * S, 0);
  const Found msLater = Marker("ms", "xmp.iid:s", 6 * S, 0);

  // Without the bit each of the four placements of s is walked: three give s at 0 s and "ms" at 1
  // s, the fourth gives them at 5 and 6 s. With the bit the 12 records shrink to 8, and the s that
  // remains at 0 s stands right after p1, where the walk met it first.
  EXPECT_EQ(Collect(kNested, xmp, 0, kUnspecified),
            (std::vector<Found>{p1, s, p2, s, s, ms, ms, ms, m1, m2, sLater, msLater}));
  // Placed elsewhere, the same document is another visit.
  EXPECT_EQ(Collect(kNested | Collector::kCollectDAGOpt, xmp, 0, kUnspecified),
            (std::vector<Found>{p1, s, p2, ms, m1, m2, sLater, msLater}));
}

// Reversal shows up differently depending on which parts are given. With both, source time t maps
// to 30 - t here and the component keeps a positive duration; with the to part alone, the
// component's own duration turns negative.
TEST(CollectorIngredients, ReversedIngredients) {
  const Collector::InfoCollection::size_type both = 2;
  // From 0 ... 10 s placed reversed at 20 ... 30 s: the ingredient runs
  // forwards on the top time line, its markers backwards.
  const SXMPMeta fromReversed = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:r", "time:0d10", "time:20d10", "linear-reversed"}}},
      {DocumentSpec{"xmp.iid:r", {Track({{"2", "1", "m"}})}}});
  std::vector<Found> plain = Collect(kNested, fromReversed, 0, kUnspecified);
  // Stops the test on a wrong count, since the checks below index both records directly.
  ASSERT_EQ(plain.size(), both);
  EXPECT_EQ(plain[0], Component("xmp.iid:r", 20 * S, 10 * S, "linear-reversed"));
  // The marker's 2 ... 3 s map to 28 ... 27 s, so it starts at the later time and lasts -1 s.
  EXPECT_EQ(plain[1], Marker("m", "xmp.iid:r", 28 * S, -1 * S));
  std::vector<Found> normalised = Collect(kNested | Collector::kCollectNormalizeReversed, fromReversed, 0, kUnspecified);
  ASSERT_EQ(normalised.size(), both);
  EXPECT_EQ(normalised[0], Component("xmp.iid:r", 20 * S, 10 * S, "linear-reversed"));
  // Normalising swaps the ends, giving 27 ... 28 s, and the mapping changes to "linear-reversed"
  // so that the direction is not lost.
  EXPECT_EQ(normalised[1], Marker("m", "xmp.iid:r", 27 * S, 1 * S, "linear-reversed"));
  const Collector collector(kNested, fromReversed, 0, kUnspecified);
  // The stored record carries the negative duration too, so callers reading the collection without
  // the normalise bit must expect durations below zero.
  EXPECT_EQ(collector.GetXMPTemporalMetadataInfoCollection().rbegin()->second.GetDuration(), -1 * S);

  // With only the to part given, the to part is turned round: the record
  // runs backwards at scale 1 and is turned round only with the bit.
  const SXMPMeta toReversed =
      Composition(DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:r", "", "time:20d10", "linear-reversed"}}},
                  {DocumentSpec{"xmp.iid:r"}});
  // The 20 ... 30 s part is entered from its end: start 30 s, duration -10 s. The mapping reads
  // "linear" both here and in the normalised result below.
  EXPECT_EQ(Collect(kNested, toReversed, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:r", 30 * S, -10 * S)}));
  EXPECT_EQ(Collect(kNested | Collector::kCollectNormalizeReversed, toReversed, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:r", 20 * S, 10 * S)}));
}

// Scales multiply and offsets pass through the outer scale: a's t maps to 100 + 2t, and b's t to 2
// + 2t in a, hence to 100 + 2(2 + 2t) = 104 + 4t on top.
TEST(CollectorIngredients, ScaledIngredientsStretchTimesAtEveryLevel) {
  // a: 0 ... 10 s of its time over 100 ... 120 s (twice as long); b inside a:
  // 0 ... 5 s of its time over a's 2 ... 12 s, so four times as long on top.
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:a", "time:0d10", "time:100d20"}}},
      {DocumentSpec{"xmp.iid:a", {Track({{"3", "1", "m"}})}, {{"xmp.iid:b", "time:0d5", "time:2d10"}}},
       DocumentSpec{"xmp.iid:b", {Track({{"1", "1", "mb"}, {"3", "2", "mbClipped"}})}}});
  // b's component report keeps its full 104 ... 124 s although a ends at 120 s; of the two, only
  // the marker is cut there.
  EXPECT_EQ(Collect(kNested, xmp, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:a", 100 * S, 20 * S), Component("xmp.iid:b", 104 * S, 20 * S),
                                Marker("m", "xmp.iid:a", 106 * S, 2 * S), Marker("mb", "xmp.iid:b", 108 * S, 4 * S),
                                // 116 ... 124 s, clipped to where a ends.
                                Marker("mbClipped", "xmp.iid:b", 116 * S, 4 * S)}));
}

// Every record here starts at 0 s, so the start time cannot decide the order and only the order in
// which the walk adds records is left.
TEST(CollectorIngredients, EqualKeysKeepTheOrderOfTheWalk) {
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top",
                   {TrackSpec{"T1", "", {{"0", "", "t1a"}, {"0", "", "t1b"}}}, TrackSpec{"T2", "", {{"0", "", "t2"}}}},
                   {{"xmp.iid:x", "time:0d10", "time:0d10"}, {"xmp.iid:z", "time:0d10", "time:0d10"}}},
      {DocumentSpec{"xmp.iid:x", {Track({{"0", "", "x"}})}, {{"xmp.iid:y", "time:0d10", "time:0d10"}}},
       DocumentSpec{"xmp.iid:y", {Track({{"0", "", "y"}})}}, DocumentSpec{"xmp.iid:z", {Track({{"0", "", "z"}})}}});
  // The walk goes depth first: the top document's own markers come track by track before its
  // ingredients, and x is finished, with y below it, before z begins. Each component report comes
  // just before its own markers.
  EXPECT_EQ(Names(Collect(Collector::kCollectDefaultOptions, xmp, 0, 100 * S)),
            (std::vector<std::string>{"Base Document", "t1a", "t1b", "t2", "ComponentMetadata", "x",
                                      "ComponentMetadata", "y", "ComponentMetadata", "z"}));
}

}  // namespace
