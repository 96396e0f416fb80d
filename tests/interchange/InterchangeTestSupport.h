#ifndef QELCHRONO_TESTS_INTERCHANGE_INTERCHANGETESTSUPPORT_H
#define QELCHRONO_TESTS_INTERCHANGE_INTERCHANGETESTSUPPORT_H

// The sample composition, its collected markers as the collector reports
// them, and exact time arithmetic written independently of the library's
// exporters: OpenTimelineIO rational times and FCPXML rational seconds back
// to ticks, timecode back to frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <xmptoolkit/XMP.h>

#include "../cli/ToolRunner.h"

namespace interchange_test {

constexpr std::int64_t kTicks = 254016000000;
__extension__ typedef __int128 Wide;

inline SXMPMeta LoadXmp(const std::string& path) {
  const std::string text = cli_test::ReadFile(path);
  return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
}

inline SXMPMeta LoadSample() { return LoadXmp(cli_test::SamplePath()); }

struct CollectedMarker {
  std::string name;
  std::string type;
  std::int64_t clippedStart;
  std::int64_t clippedDuration;
  std::int64_t spanStart;   // the earlier end
  std::int64_t spanLength;
};

inline std::vector<CollectedMarker> CollectMarkers(const SXMPMeta& meta) {
  using Info = qelchrono::XMPTemporalMetadataInfo;
  std::vector<CollectedMarker> markers;
  qelchrono::XMPTemporalMetadataCollector collector(meta, 0, INT64_MAX);
  for (const auto& [key, info] : collector.GetXMPTemporalMetadataInfoCollection()) {
    if (info.GetInfoForm() != Info::kInfoForm_MarkerReportback) continue;
    CollectedMarker m;
    info.GetMarkerField(&m.name, Info::kInfoField_Name);
    info.GetMarkerField(&m.type, Info::kInfoField_MarkerType);
    if (m.type.empty()) info.GetMarkerField(&m.type, Info::kInfoField_ReportedTrackType);
    m.clippedStart = key;
    m.clippedDuration = info.GetReportedClippedDuration();
    m.spanStart = m.clippedDuration < 0 ? key + m.clippedDuration : key;
    m.spanLength = m.clippedDuration < 0 ? -m.clippedDuration : m.clippedDuration;
    markers.push_back(m);
  }
  return markers;
}

// Where the sample's ingredients sit, read off the sample's own description
// (README): place and length on the top line and from-part start, seconds.
struct Placement {
  const char* title;
  double place, length, fromStart;
  double speed;  // signed: backwards below 0
};
inline const std::vector<Placement>& SamplePlacements() {
  static const std::vector<Placement> kPlacements = {{"Beach walk", 0, 8, 2, -1.0},
                                                     {"Surf session", 8, 20, 4, 0.5},
                                                     {"Interview: Ana", 28, 20, 0, 1.0},
                                                     {"Drone flyover", 36, 6, 3, 1.0}};
  return kPlacements;
}
inline std::int64_t Seconds(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * kTicks)); }

// An OpenTimelineIO rate (a double) as a fraction: whole rates and the
// N*1000/1001 family, nothing else here.
inline void RateFraction(double rate, std::int64_t* num, std::int64_t* den) {
  if (rate == std::round(rate)) {
    *num = static_cast<std::int64_t>(rate);
    *den = 1;
    return;
  }
  const double ntsc = std::round(rate * 1.001);
  EXPECT_NEAR(rate, ntsc * 1000 / 1001, 1e-9) << "rate " << rate << " is no 1001 rate";
  *num = static_cast<std::int64_t>(ntsc) * 1000;
  *den = 1001;
}

// value/rate seconds in ticks; the value must be a whole count and the time
// a whole number of ticks (else the export was not exact).
inline std::int64_t RationalTimeTicks(double value, double rate) {
  EXPECT_EQ(value, std::round(value)) << "value " << value << " is no whole count";
  std::int64_t num = 0, den = 1;
  RateFraction(rate, &num, &den);
  const Wide scaled = static_cast<Wide>(static_cast<std::int64_t>(value)) * den * kTicks;
  EXPECT_EQ(scaled % num, 0) << value << " at " << rate << " is not a whole tick";
  return static_cast<std::int64_t>(scaled / num);
}

// FCPXML "N/Ds" or "Ns" in ticks, exact.
inline std::int64_t FcpTicks(const std::string& text) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), 's') << text;
  const std::size_t slash = text.find('/');
  const std::int64_t num = std::stoll(text.substr(0, slash));
  const std::int64_t den = slash == std::string::npos ? 1 : std::stoll(text.substr(slash + 1));
  const Wide scaled = static_cast<Wide>(num) * kTicks;
  EXPECT_EQ(scaled % den, 0) << text << " is not a whole tick";
  return static_cast<std::int64_t>(scaled / den);
}

// HH:MM:SS:FF at a whole non-drop rate in frames.
inline std::int64_t TimecodeFrames(const std::string& tc, int fps) {
  return ((std::stoll(tc.substr(0, 2)) * 60 + std::stoll(tc.substr(3, 2))) * 60 + std::stoll(tc.substr(6, 2))) * fps +
         std::stoll(tc.substr(9, 2));
}

inline std::filesystem::path InterchangeDir() { return QELCHRONO_INTERCHANGE_DIR; }

#define REQUIRE_INTERCHANGE_DIR()                                                                         \
  if (!std::filesystem::exists(interchange_test::InterchangeDir() / "README.md"))                          \
  GTEST_SKIP() << "reference interchange files not found (set -DQELCHRONO_INTERCHANGE_DIR=...)"

}  // namespace interchange_test

#endif
