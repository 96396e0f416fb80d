// Input the walk must survive with sane results: cycles, very deep chains,
// times at the ends of the int64 range, ingredients that miss the window and
// zero-length source stretches.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CollectorTestSupport.h"

namespace {

using namespace collector_test;
using Collector = qelchrono::XMPTemporalMetadataCollector;
using Info = qelchrono::XMPTemporalMetadataInfo;

constexpr unsigned char kNested = Collector::kCollectComponentReports | Collector::kCollectNestedMarkers;
constexpr std::int64_t S = kTicksPerSecond;

Found Base(std::int64_t start, std::int64_t duration) {
  return Found{start, "Base Document", "xmp.iid:top", start, duration, "linear"};
}
Found Component(const std::string& id, std::int64_t start, std::int64_t duration) {
  return Found{start, "ComponentMetadata", id, start, duration, "linear"};
}
Found Marker(const std::string& name, const std::string& id, std::int64_t start, std::int64_t duration) {
  return Found{start, name, id, start, duration, "linear"};
}

TEST(CollectorHostileInput, CyclesEndAtTheFirstDocumentAlreadyOnThePath) {
  // top -> a (0 ... 10 s) -> b (5 ... 15 s) -> a again: skipped.
  const TrackSpec oneSecond{"T", "f25", {{"25", "", "m"}}};
  const SXMPMeta cyclic =
      Composition(DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:a", "time:0d10", "time:0d10"}}},
                  {DocumentSpec{"xmp.iid:a", {oneSecond}, {{"xmp.iid:b", "time:0d10", "time:5d10"}}},
                   DocumentSpec{"xmp.iid:b", {oneSecond}, {{"xmp.iid:a", "time:0d10", "time:3d10"}}}});
  const std::vector<Found> expected{Base(0, kUnspecified), Component("xmp.iid:a", 0, 10 * S),
                                    Marker("m", "xmp.iid:a", 1 * S, 0), Component("xmp.iid:b", 5 * S, 10 * S),
                                    Marker("m", "xmp.iid:b", 6 * S, 0)};
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, cyclic, 0, kUnspecified), expected);
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions | Collector::kCollectDAGOpt, cyclic, 0, kUnspecified),
            expected);

  // The top document lists itself: its own ID is on the path from the start.
  const IngredientSpec itself{"xmp.iid:top", "time:0d10", "time:5d10"};
  const SXMPMeta self =
      Composition(DocumentSpec{"xmp.iid:top", {}, {itself}}, {DocumentSpec{"xmp.iid:top", {oneSecond}, {itself}}});
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, self, 0, kUnspecified),
            (std::vector<Found>{Base(0, kUnspecified)}));

  // Siblings reached again are no cycle: x holds y twice, and y holds x.
  const SXMPMeta siblings = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:x"}}},
      {DocumentSpec{"xmp.iid:x", {}, {{"xmp.iid:y", "", "time:1"}, {"xmp.iid:y", "", "time:2"}}},
       DocumentSpec{"xmp.iid:y", {TrackSpec{"T", "", {{"0", "", "my"}}}}, {{"xmp.iid:x"}}}});
  EXPECT_EQ(Names(Collect(Collector::kCollectNestedMarkers, siblings, 0, kUnspecified)),
            (std::vector<std::string>{"my", "my"}));
}

TEST(CollectorHostileInput, DeepChainsNeedNoCallStack) {
  // A chain of 20,000 ingredients, each placed over the first 10 s of the
  // one before and holding one marker at 1 s; the last names a document the
  // pantry lacks.
  constexpr int kChain = 20000;
  std::vector<DocumentSpec> chain;
  for (int i = 0; i < kChain; ++i) {
    chain.push_back(DocumentSpec{"xmp.iid:n" + std::to_string(i),
                                 {TrackSpec{"T", "f25", {{"25", "", "m"}}}},
                                 {{"xmp.iid:n" + std::to_string(i + 1), "time:0d10", "time:0d10"}}});
  }
  const SXMPMeta chained =
      Composition(DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:n0", "time:0d10", "time:0d10"}}}, chain);
  const Collector fromChain(chained, 0, kUnspecified);
  const auto& chainRecords = fromChain.GetXMPTemporalMetadataInfoCollection();
  EXPECT_EQ(chainRecords.size(), 2u * kChain + 1);
  EXPECT_EQ(chainRecords.count(1 * S), static_cast<std::size_t>(kChain));
  EXPECT_EQ(*chainRecords.rbegin()->second.GetMarkerFieldPtr(Info::kInfoField_ReportedContainingInstanceID),
            "xmp.iid:n19999");

  // 100,000 documents deep; the last one leads back to the top document and
  // holds the only marker, 1 s into each of the 100,000 one-second shifts.
  constexpr int kDepth = 100000;
  std::string text =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
      " xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
      "<xmpMM:InstanceID>n0</xmpMM:InstanceID><xmpMM:Pantry><rdf:Bag>";
  auto ingredient = [](int target) {
    return "<xmpMM:Ingredients><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>n" +
           std::to_string(target) +
           "</stRef:instanceID><stRef:toPart>time:1</stRef:toPart></rdf:li></rdf:Bag></xmpMM:Ingredients>";
  };
  for (int i = 1; i <= kDepth; ++i) {
    text += "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>n" + std::to_string(i) + "</xmpMM:InstanceID>";
    if (i == kDepth) {
      text += "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:markers><rdf:Seq>"
              "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>1</xmpDM:startTime><xmpDM:name>deepest"
              "</xmpDM:name></rdf:li></rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>";
    }
    text += ingredient(i == kDepth ? 0 : i + 1) + "</rdf:li>";
  }
  text += "</rdf:Bag></xmpMM:Pantry>" + ingredient(1) + "</rdf:Description></rdf:RDF></x:xmpmeta>";
  const SXMPMeta deep(text.data(), static_cast<XMP_StringLen>(text.size()));
  const Collector collector(kNested, deep, 0, kUnspecified);
  const auto& records = collector.GetXMPTemporalMetadataInfoCollection();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(records.rbegin()->first, (kDepth + 1) * S);
  EXPECT_EQ(*records.rbegin()->second.GetMarkerFieldPtr(Info::kInfoField_Name), "deepest");
}

TEST(CollectorHostileInput, ExtremeTimesSaturate) {
  // Rates of 0 and below, counts past INT64_MAX, INT64_MIN starts, huge
  // negative durations, empty texts.
  const std::pair<const char*, const char*> times[] = {
      {"12f0", "5"},
      {"-9223372036854775808", "1"},
      {"99999999999999999999f30000s1001", "maximum"},
      {"maximum", "maximum"},
      {"5f0s0", "-9223372036854775807"},
      {"1f-1", "f"},
      {"", ""},
  };
  std::string markers;
  for (const auto& [start, duration] : times) {
    markers += std::string("<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>") + start +
               "</xmpDM:startTime><xmpDM:duration>" + duration + "</xmpDM:duration></rdf:li>";
  }
  const std::string extremeText =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"><xmpMM:InstanceID>xmp.iid:t</xmpMM:InstanceID>"
      "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:frameRate>f0</xmpDM:frameRate>"
      "<xmpDM:markers><rdf:Seq>" +
      markers + "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
  const SXMPMeta extreme(extremeText.data(), static_cast<XMP_StringLen>(extremeText.size()));
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, extreme, 0, kUnspecified),
            (std::vector<Found>{Found{0, "Base Document", "xmp.iid:t", 0, kUnspecified, "linear"},
                                Found{0, "", "xmp.iid:t", 0, 0, "linear"},         // "" / ""
                                Found{1 * S, "", "xmp.iid:t", 1 * S, 0, "linear"},  // "1f-1" / "f"
                                // "5f0s0" lasting -INT64_MAX: runs back past the window's start.
                                Found{5 * S, "", "xmp.iid:t", 5 * S, -5 * S, "linear"},
                                Found{12 * S, "", "xmp.iid:t", 12 * S, 5 * S, "linear"}}));  // "12f0" / "5"

  // A scale ratio of about 7.6e18 (one tick stretched over 30,000,000 s).
  const std::int64_t stretched = 30000000 * S;
  const SXMPMeta huge = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:h", "time:0d1f254016000000", "time:0d30000000"}}},
      {DocumentSpec{"xmp.iid:h", {TrackSpec{"T", "", {{"0", "", "point"}, {"0", "1", "long"}}}}}});
  EXPECT_EQ(Collect(kNested, huge, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:h", 0, stretched), Marker("point", "xmp.iid:h", 0, 0),
                                Marker("long", "xmp.iid:h", 0, stretched)}));
  EXPECT_EQ(Collector(kNested, huge, 0, kUnspecified).GetXMPTemporalMetadataInfoCollection().rbegin()->second.GetDuration(),
            kUnspecified);

  // An open-ended ingredient placed before 0, holding an open-ended marker:
  // INT64_MAX - (-5 s) saturates, for the document and for the marker.
  const SXMPMeta early = Composition(DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:o", "", "time:-5"}}},
                                     {DocumentSpec{"xmp.iid:o", {TrackSpec{"T", "", {{"0", "maximum", "open"}}}}}});
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, early, -10 * S, kUnspecified),
            (std::vector<Found>{Base(-10 * S, kUnspecified), Component("xmp.iid:o", -5 * S, kUnspecified),
                                Marker("open", "xmp.iid:o", -5 * S, kUnspecified)}));

  // A to part whose end lies past INT64_MAX, named for kCollectDAGOpt.
  const SXMPMeta farOut = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:f", "time:0d10000000", "time:30000000d10000000"}}},
      {DocumentSpec{"xmp.iid:f"}});
  EXPECT_EQ(Collect(kNested | Collector::kCollectDAGOpt, farOut, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:f", stretched, kUnspecified - stretched)}));
}

TEST(CollectorHostileInput, IngredientsOutsideTheWindowAddNothing) {
  // Window 100 ... 200 s; A at 0 ... 300 s holds B at 10 ... 50 s, whose
  // marker at 45 ... 55 s lies outside the window: B contributes nothing.
  const SXMPMeta xmp = ParseFile(std::string(QELCHRONO_FIXTURE_DIR) + "/collector/missed-window.xmp");
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, xmp, 100 * S, 100 * S),
            (std::vector<Found>{Component("xmp.iid:A", 0, 300 * S), Base(100 * S, 100 * S),
                                Marker("inA", "xmp.iid:A", 150 * S, 0)}));
  // With the window over B, B and its marker are there.
  EXPECT_EQ(Names(Collect(Collector::kCollectDefaultOptions, xmp, 40 * S, 20 * S)),
            (std::vector<std::string>{"ComponentMetadata", "ComponentMetadata", "Base Document", "inB"}));
}

TEST(CollectorHostileInput, ZeroLengthSourceStretchMapsOneToOne) {
  // A single source instant has no speed: the from part stands for the to
  // part's length of source time, one to one (5 ... 15 s onto 10 ... 20 s).
  const SXMPMeta xmp = Composition(
      DocumentSpec{"xmp.iid:top", {}, {{"xmp.iid:z", "time:5d0", "time:10d10"}}},
      {DocumentSpec{"xmp.iid:z", {TrackSpec{"T", "", {{"5", "", "atStart"}, {"6", "", "after"}, {"15", "", "end"}}}}}});
  EXPECT_EQ(Collect(kNested, xmp, 0, kUnspecified),
            (std::vector<Found>{Component("xmp.iid:z", 10 * S, 10 * S), Marker("atStart", "xmp.iid:z", 10 * S, 0),
                                Marker("after", "xmp.iid:z", 11 * S, 0)}));
}

}  // namespace
