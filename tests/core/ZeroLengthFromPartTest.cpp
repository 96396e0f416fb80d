// A zero-length from part maps one to one, in the add's nested walk and in
// the collector alike: G nested in C reaches P's pantry, and the collector
// finds G's markers on P's time line.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

namespace {

using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataCollector;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;

constexpr std::int64_t kSecond = XMPDocOpsTemporal::kTicksPerSecond;

std::string InstanceID(const SXMPMeta& xmp) {
  std::string id;
  xmp.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &id, nullptr);
  return id;
}

TEST(ZeroLengthFromPart, NestedIngredientReachesPantryAndCollector) {
  // G: markers at 1 s and 3 s of its own time.
  SXMPMeta g;
  {
    XMPDocOpsTemporal doc;
    doc.NewXMP(&g, "", 0);
    XMPTrack track("Comments", "Comment", 25, 1);
    for (const std::int64_t start : {1 * kSecond, 3 * kSecond}) {
      track.AddMarker(XMPTemporalMetadataInfo("g", "", start, 0, "", "", "", "", {}, "", "", nullptr,
                                              std::shared_ptr<void>()));
    }
    doc.AddTrack("Comments", track);
    doc.PrepareForSave("", 0);
  }
  // C holds G at 2 s + 4 s.
  SXMPMeta c;
  {
    XMPDocOpsTemporal doc;
    doc.NewXMP(&c, "", 0);
    doc.AddIngredientXMPTemporal(g, 2 * kSecond, 4 * kSecond, 0, 4 * kSecond, "", "", "linear");
    doc.PrepareForSave("", 0);
  }
  // C added to P from 1 s + 0 at 10 s + 5 s, with the nested walk.
  SXMPMeta p;
  XMPDocOpsTemporal parent;
  parent.NewXMP(&p, "", 0);
  parent.AddIngredientXMPTemporal(c, 10 * kSecond, 1, 1, 5 * kSecond, 1, 1, 1 * kSecond, 1, 1, 0, 1, 1, "", "",
                                  "linear", false, true);
  std::vector<std::string> pantryIDs;
  for (auto entry = parent.PantryListIteratorBegin(); entry != parent.PantryListIteratorEnd(); ++entry) {
    pantryIDs.push_back(entry->first);
  }
  EXPECT_NE(std::find(pantryIDs.begin(), pantryIDs.end(), InstanceID(g)), pantryIDs.end());
  EXPECT_NE(std::find(pantryIDs.begin(), pantryIDs.end(), InstanceID(c)), pantryIDs.end());
  parent.PrepareForSave("", 0);

  const XMPTemporalMetadataCollector collector(XMPTemporalMetadataCollector::kCollectNestedMarkers, p, 0,
                                               XMPDocOpsTemporal::kTimeUnspecified);
  std::vector<std::int64_t> starts;
  for (const auto& [clippedStart, info] : collector.GetXMPTemporalMetadataInfoCollection()) {
    EXPECT_EQ(*info.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedContainingInstanceID), InstanceID(g));
    starts.push_back(clippedStart);
  }
  EXPECT_EQ(starts, (std::vector<std::int64_t>{12 * kSecond, 14 * kSecond}));
}

}  // namespace
