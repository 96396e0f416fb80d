#ifndef QELCHRONO_FCP7XMLEXPORT_H
#define QELCHRONO_FCP7XMLEXPORT_H

// A composed document's collection as FCP 7 XML (xmeml version 5): one
// sequence at the document's first track rate (as timebase and ntsc: N/1,
// or N*1000/1001 with ntsc TRUE; another rate is written at its nearest
// whole timebase), its video tracks as the OTIO export's (overlapping clips
// on separate tracks, nested ones above their parent's), each placed
// ingredient a clipitem with start/end its place on the top line and in/out
// the source frames it plays (a file element naming its media), a clip at
// another speed or backwards with FCP 7's Time Remap filter (speed in
// percent, reverse). Every collected marker is a sequence marker at its
// frame on the top line (in: the frame that holds its start, out: -1 for a
// marker without length, else its end), so every reader finds it where the
// collector put it. Times are whole frames.

#include <string>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

class QELCHRONO_API FCP7XMLExport {
 public:
  static std::string Write(const SXMPMeta& document, const CollectRequest& request);
};

}  // namespace qelchrono

#endif
