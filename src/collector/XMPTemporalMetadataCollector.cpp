/*
 * Fills the marker collection while the object is being constructed: the constructors lead to
 * CollectFromDocument, which empties the members of earlier results and lets a temporary Walk
 * write the new ones into them. Time mapping is handed to Placement and needs no collected state,
 * and the dump prints what the walk left behind.
 */
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include <qelchrono/Placement.h>

#include "time/TickDump.h"

#include <cstdio>

#include "collector/CollectorWalk.h"

namespace qelchrono {

XMPTemporalMetadataCollector::XMPTemporalMetadataCollector(const SXMPMeta& xmp, std::int64_t startTime,
                                                           std::int64_t duration)
    : XMPTemporalMetadataCollector(kCollectDefaultOptions, xmp, startTime, duration) {}

XMPTemporalMetadataCollector::XMPTemporalMetadataCollector(unsigned char options, const SXMPMeta& xmp,
                                                           std::int64_t startTime, std::int64_t duration) {
  CollectFromDocument(xmp, options, startTime, duration);
}

XMPTemporalMetadataCollector::~XMPTemporalMetadataCollector() = default;

// With srcStart 100, dstStart 1000 and scale 2, time 150 gives 1000 + 50 x 2 = 1100. The ranges
// stay open-ended because only their starts enter into it.
std::int64_t XMPTemporalMetadataCollector::MapTime(std::int64_t t, std::int64_t srcStart, std::int64_t dstStart,
                                                   double scale) {
  return Placement(TickRange{srcStart, kTickUnspecified}, TickRange{dstStart, kTickUnspecified}, scale).AppliedTo(t);
}

void XMPTemporalMetadataCollector::CollectFromDocument(const SXMPMeta& xmp, unsigned char options,
                                                       std::int64_t startTime, std::int64_t duration) {
  // Keys left over from an earlier run could make the walk skip documents, so both members start
  // empty.
  m_infoCollection.clear();
  m_visitedKeys.clear();
  Walk(this, xmp).Run(options, startTime, duration);
}

void XMPTemporalMetadataCollector::debug_Dump() const {
  std::fflush(stdout);
  std::printf("[DEBUG qelchrono::XMPTemporalMetadataCollector::debug_Dump()] Entering\n");
  int count = 0;
  for (const auto& entry : m_infoCollection) {
    ++count;
    std::printf("  MarkerInfo[%d] Key=", count);
    ticks::PrintTickTime(entry.first);
    entry.second.debug_Dump();
  }
  std::printf("[DEBUG qelchrono::XMPTemporalMetadataCollector::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
