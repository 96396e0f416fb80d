#ifndef QELCHRONO_FCPXMLEXPORT_H
#define QELCHRONO_FCPXMLEXPORT_H

// A composed document's collection as FCPXML 1.9: a library, an event and
// a project holding a sequence at the document's first track rate. Its spine
// holds one gap spanning the whole time line, which carries the markers of
// the top document; each placed ingredient is an asset and an asset-clip
// connected to that gap at its place on the top line (lanes as the OTIO
// export's tracks: overlapping clips on separate lanes, nested ones above
// their parent's), with rational-second offset/start/duration on frame
// boundaries (each end of a clip on its nearest frame). A clip played at
// another speed or backwards carries a timeMap (linear, from its local time
// 0 .. duration onto the source stretch it plays, the later source time
// first when reversed). Each collected marker of an ingredient is a marker
// (a chapter-marker for the Chapter type) in its clip's own time; one in a
// retimed clip, or in no clip, goes on the gap in sequence time. As FCPXML
// requires, every marker time lies on a frame boundary: its start on the
// frame that holds it, its length the nearest whole number of frames (one at
// least); the exact times are the OTIO export's.

#include <string>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

class QELCHRONO_API FCPXMLExport {
 public:
  static std::string Write(const SXMPMeta& document, const CollectRequest& request);
};

}  // namespace qelchrono

#endif
