#ifndef QELCHRONO_EDLEXPORT_H
#define QELCHRONO_EDLEXPORT_H

// A composed document's collection as a CMX 3600 edit decision list.
//
// One event per ingredient placed directly in the top document (CMX 3600
// holds one video track; nested ingredients contribute their markers):
// source in/out its from-part, record in/out its place on the top line,
// "* FROM CLIP NAME:" its title. Every collected marker is a locator comment
// "* LOC: TC COLOR NAME" under the event that covers its start, the
// timecode in that event's source time; markers outside every event go
// under filler ("BL") events. Timecodes are whole frames of the rate
// (truncated); FCM is DROP FRAME for 30000/1001 and 60000/1001, else
// NON-DROP FRAME.

#include <cstdint>
#include <string>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

struct EDLOptions {
  // Timecode rate; 0/0 takes the rate of the document's first track (25
  // when it has none or it is not a frame rate).
  std::int64_t rateNumerator = 0;
  std::int64_t rateDenominator = 0;
  // Added to every record timecode (ticks, >= 0), e.g. one hour for
  // 01:00:00:00.
  std::int64_t timecodeStart = 0;
};

class QELCHRONO_API EDLExport {
 public:
  // XMP_Error kXMPErr_BadParam for a rate that is not positive or a negative
  // timecode start.
  static std::string Write(const SXMPMeta& document, const CollectRequest& request,
                           const EDLOptions& options = EDLOptions());
};

}  // namespace qelchrono

#endif
