// Runs the collector over arbitrary XMP. The option byte and the window come
// from the input's hash (so every mutation tries another combination), and
// each input is also collected with all options and with the defaults over
// the whole time line. Besides the sanitizers it checks that a record's key
// is its reported clipped start, and that the kCollectDAGOpt walk reports no
// more than the full walk does.
// fuzz-dictionaries: xmp time
// fuzz-seeds: xmp
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <xmptoolkit/XMP.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataCollector;
using qelchrono::XMPTemporalMetadataInfo;

namespace {

size_t Collect(unsigned char options, const SXMPMeta& meta, std::int64_t start, std::int64_t duration) {
  const XMPTemporalMetadataCollector collector(options, meta, start, duration);
  const XMPTemporalMetadataCollector::InfoCollection& found = collector.GetXMPTemporalMetadataInfoCollection();
  for (const auto& entry : found) {
    if (entry.first != entry.second.GetReportedClippedStartTime()) {
      std::fprintf(stderr, "options 0x%02x window %lld %lld: key %lld but clipped start %lld\n", options,
                   (long long)start, (long long)duration, (long long)entry.first,
                   (long long)entry.second.GetReportedClippedStartTime());
      std::abort();
    }
  }
  return found.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SXMPMeta meta;
  try {
    meta.ParseFromBuffer(reinterpret_cast<const char*>(data), static_cast<XMP_StringLen>(size));
  } catch (const XMP_Error&) {
    return 0;  // rejected input is fine; only crashes and UB are findings
  }
  const size_t h = std::hash<std::string>()(std::string(reinterpret_cast<const char*>(data), size));
  const std::int64_t tps = XMPDocOpsTemporal::kTicksPerSecond;
  const std::int64_t picks[] = {0, 1, -1, tps, -tps, 10 * tps, XMPDocOpsTemporal::kTimeUnspecified, INT64_MIN,
                                INT64_MIN + 1, -XMPDocOpsTemporal::kTimeUnspecified, 3600 * tps, 7, -10 * tps,
                                INT64_MAX - 1, 1000 * tps, 2 * tps};
  const unsigned char options = static_cast<unsigned char>(h);
  const std::int64_t start = picks[(h >> 8) & 15];
  const std::int64_t duration = picks[(h >> 12) & 15];
  try {
    Collect(options, meta, start, duration);
    Collect(XMPTemporalMetadataCollector::kCollectDefaultOptions, meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
    const unsigned char all = 0x7F;
    const size_t full = Collect(all & ~XMPTemporalMetadataCollector::kCollectDAGOpt, meta, 0,
                                XMPDocOpsTemporal::kTimeUnspecified);
    const size_t dag = Collect(all, meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
    if (dag > full) {
      std::fprintf(stderr, "the DAG walk found %zu records, the full walk %zu\n", dag, full);
      std::abort();
    }
  } catch (const XMP_Error&) {
  }
  return 0;
}
