// Documents built through the public interface: C inside B inside A inside
// the top document, each added with AddIngredientXMPTemporal, collected on
// the top time line at times worked out by hand.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "CollectorTestSupport.h"

namespace {

using namespace collector_test;
using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;
using Collector = qelchrono::XMPTemporalMetadataCollector;

constexpr std::int64_t S = kTicksPerSecond;

// A saved document with one track holding one marker, optionally holding an
// ingredient placed at toStart ... +toDuration from fromStart ... +fromDuration.
struct Built {
  SXMPMeta xmp;
  std::string instanceID;
};

Built Build(const char* markerName, std::int64_t markerStart, std::int64_t markerDuration, const Built* ingredient,
            std::int64_t toStart, std::int64_t toDuration, std::int64_t fromStart, std::int64_t fromDuration) {
  Built built;
  XMPDocOpsTemporal doc;
  doc.NewXMP(&built.xmp, "", 0);
  XMPTrack track("Comments", "Comment", 25, 1);
  track.AddMarker(XMPTemporalMetadataInfo(markerName, "", markerStart, markerDuration, "", "", "", "", {}, "", "",
                                          nullptr, std::shared_ptr<void>()));
  doc.AddTrack("Comments", track);
  if (ingredient != nullptr) {
    doc.AddIngredientXMPTemporal(ingredient->xmp, toStart, toDuration, fromStart, fromDuration, "", "", "linear");
  }
  doc.PrepareForSave("", 0);
  built.xmp.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &built.instanceID, nullptr);
  return built;
}

TEST(CollectorEndToEnd, ThreeLevelsDeepOnTheTopTimeLine) {
  // C: marker "c" at 3 s lasting 1 s.
  const Built c = Build("c", 3 * S, 1 * S, nullptr, 0, 0, 0, 0);
  // B: C's 0 ... 5 s stretched over B's 2 ... 12 s; "c" at 2 + 2 x 3 = 8 s,
  // lasting 2 s. B's own marker "b" at 1 s.
  const Built b = Build("b", 1 * S, 0, &c, 2 * S, 10 * S, 0, 5 * S);
  // A: B's 0 ... 20 s at A's 100 ... 120 s: "c" at 108 s, "b" at 101 s.
  // A's own marker "a" at 110 s.
  const Built a = Build("a", 110 * S, 0, &b, 100 * S, 20 * S, 0, 20 * S);
  // Top: A's 5 ... 135 s at 1000 ... 1130 s, so A's t lies at 995 + t:
  // B at 1095 ... 1115 s, C at 1097 ... 1107 s, "b" at 1096 s, "c" at
  // 1103 ... 1105 s, "a" at 1105 s. The top's own marker "t" at 10 s.
  const Built top = Build("t", 10 * S, 0, &a, 1000 * S, 130 * S, 5 * S, 130 * S);
  ASSERT_FALSE(top.instanceID.empty());

  auto component = [](const Built& doc, std::int64_t start, std::int64_t duration) {
    return Found{start, "ComponentMetadata", doc.instanceID, start, duration, "linear"};
  };
  auto marker = [](const char* name, const Built& doc, std::int64_t start, std::int64_t duration) {
    return Found{start, name, doc.instanceID, start, duration, "linear"};
  };
  EXPECT_EQ(Collect(Collector::kCollectDefaultOptions, top.xmp, 0, 2000 * S),
            (std::vector<Found>{Found{0, "Base Document", top.instanceID, 0, 2000 * S, "linear"},
                                marker("t", top, 10 * S, 0), component(a, 1000 * S, 130 * S),
                                component(b, 1095 * S, 20 * S), marker("b", b, 1096 * S, 0),
                                component(c, 1097 * S, 10 * S), marker("c", c, 1103 * S, 2 * S),
                                marker("a", a, 1105 * S, 0)}));

  // A window ending at 1104 s clips "c" and leaves "a" out.
  const std::vector<Found> clipped = Collect(Collector::kCollectNestedMarkers, top.xmp, 1090 * S, 14 * S);
  EXPECT_EQ(clipped, (std::vector<Found>{marker("b", b, 1096 * S, 0), marker("c", c, 1103 * S, 1 * S)}));
  const Collector collector(Collector::kCollectNestedMarkers, top.xmp, 1090 * S, 14 * S);
  const XMPTemporalMetadataInfo& cInfo = collector.GetXMPTemporalMetadataInfoCollection().rbegin()->second;
  EXPECT_EQ(cInfo.GetStartTime(), 1103 * S);
  EXPECT_EQ(cInfo.GetDuration(), 2 * S);
  EXPECT_EQ(*cInfo.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedTrackName), "Comments");
  EXPECT_EQ(*cInfo.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedTrackType), "Comment");
}

}  // namespace
