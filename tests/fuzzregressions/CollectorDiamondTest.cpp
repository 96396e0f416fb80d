// A pantry whose documents each list the next document twice (a diamond
// chain, no cycle): the collector's walk visits every path, 2^levels of them.
// Found by crafting inputs beside the collector fuzz target; 16 levels (13 KB
// of XMP) already take most of a minute.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <xmptoolkit/XMP.h>

namespace {

using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataCollector;

SXMPMeta Load(const std::string& name) {
  std::ifstream in(std::string(QELCHRONO_FIXTURE_DIR) + "/fuzz/fuzz_collector/" + name, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << name;
  return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
}

// Ten levels: each of the 2^11 - 1 documents on a path reports itself once;
// its marker too, unless the window, narrowed at every level by the placement
// (each second ingredient sits 1 s later), has already passed it.
TEST(CollectorDiamond, SmallDiamondReportsEveryPath) {
  const SXMPMeta meta = Load("diamond-ingredients-10-levels.xmp");
  const XMPTemporalMetadataCollector collector(meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
  size_t reports = 0;
  size_t markers = 0;
  for (const auto& entry : collector.GetXMPTemporalMetadataInfoCollection()) {
    if (entry.second.GetInfoForm() == qelchrono::XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback) {
      ++reports;
    } else {
      ++markers;
    }
  }
  const size_t paths = (size_t(1) << 11) - 1;
  EXPECT_EQ(paths, reports);
  EXPECT_LE(markers, paths);
  EXPECT_GT(markers, paths - 10);
}

// 40 levels mean 2^40 visits: the walk stops at its documented bound with a
// clear error instead of running for days; with kCollectDAGOpt each visit
// key is walked once and the same file collects quickly.
TEST(CollectorDiamond, DeepDiamondEndsWithAClearError) {
  const SXMPMeta meta = Load("diamond-ingredients-40-levels.xmp");
  try {
    XMPTemporalMetadataCollector collector(meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
    FAIL() << "a 2^40-path composition was collected";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(kXMPErr_BadXMP, e.GetID());
    EXPECT_NE(std::string::npos, std::string(e.GetErrMsg()).find("Composition too large"));
  }
  const XMPTemporalMetadataCollector dag(XMPTemporalMetadataCollector::kCollectDefaultOptions |
                                             XMPTemporalMetadataCollector::kCollectDAGOpt,
                                         meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
  EXPECT_FALSE(dag.GetXMPTemporalMetadataInfoCollection().empty());
}

}  // namespace
