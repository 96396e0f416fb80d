// The one place the tool runs the collector.

#include <qelchrono/XMPTemporalMetadataCollector.h>

#include "app/CommandSupport.h"
#include "model/DocumentIndex.h"

namespace qelchrono::tool {

Collection CollectRecords(const SXMPMeta& meta, unsigned char options, std::int64_t start, std::int64_t duration,
                          const std::string& file) {
  return OnFile(file, [&] {
    XMPTemporalMetadataCollector collector(options, meta, start, duration);
    return collector.TakeXMPTemporalMetadataInfoCollection();
  });
}

}  // namespace qelchrono::tool
