#ifndef QELCHRONO_EDLEXPORT_H
#define QELCHRONO_EDLEXPORT_H

// A composed document's collection as a CMX 3600 edit decision list.
//
// One event per ingredient placed directly in the top document (nested
// ingredients contribute their markers): source in/out its from-part,
// record in/out its place on the top line, "* FROM CLIP NAME:" its title.
// A CMX 3600 list holds one video track, so clips that overlap on the top
// line go on separate tracks (each clip, in order of its place, on the first
// track free at its place), and one list is written per track
// (EDLOptions::track, the first by default; TrackCount says how many).
//
// A clip played at another speed or backwards gets an M2 line ("M2 REEL
// SPEED TC": source frames per second, negative backwards, and the source
// in) and source in/out spanning the source frames it plays; backwards the
// source in is the later frame, where playback starts, and the out the
// earlier. Every collected marker is a locator comment "* LOC: TC COLOR NAME"
// under the event that covers its start; TC counts from the event's source
// in at record speed (its record offset into the event), so a reader maps
// it back through the source in onto the record side whatever the speed, as
// OpenTimelineIO's cmx_3600 does. Markers outside every event go under
// filler ("BL") events. Timecodes are whole frames of the rate (truncated);
// FCM is DROP FRAME for 30000/1001 and 60000/1001, else NON-DROP FRAME. In
// a drop-frame list the event lines use drop-frame timecode (';'), while
// LOC and M2 timecodes are the same frame written as a straight frame count
// with ':' (HH:MM:SS:FF at 30 frames a second, no frame numbers dropped):
// the only form cmx_3600 reads there.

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
  // The track written, from 1 (see TrackCount).
  int track = 1;
  // When set, receives how many tracks the clips need (also when `track`
  // is past the last and Write throws), so a caller need not collect twice.
  int* trackCount = nullptr;
};

class QELCHRONO_API EDLExport {
 public:
  // XMP_Error kXMPErr_BadParam for a rate that is not positive or a negative
  // timecode start.
  // XMP_Error kXMPErr_BadParam for a track past the last (a composition
  // without clips has one track).
  static std::string Write(const SXMPMeta& document, const CollectRequest& request,
                           const EDLOptions& options = EDLOptions());
  // How many tracks the clips of the top document need (>= 1).
  static int TrackCount(const SXMPMeta& document, const CollectRequest& request);
};

}  // namespace qelchrono

#endif
