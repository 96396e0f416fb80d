#ifndef QELCHRONO_OTIOEXPORT_H
#define QELCHRONO_OTIOEXPORT_H

// A composed document's collection as an OpenTimelineIO JSON timeline
// (serialization of OpenTimelineIO 0.17: Timeline.1, Stack.1, Track.1,
// Clip.2, Gap.1, Marker.2, RationalTime.1, TimeRange.1, ExternalReference.1,
// MissingReference.1, LinearTimeWarp.1).
//
// The timeline is the top document on its own time line. Each placed
// ingredient is a Clip whose source_range starts at its from-part's start
// and lasts as long as the ingredient lasts on the top line; the gaps before
// it in its track sum to its clipped start, so OpenTimelineIO's
// range_in_parent gives its place. Clips that would overlap go on separate
// tracks, nested ingredients on tracks below their parent's. Every collected
// marker is a Marker on the timeline's tracks stack with marked_range on the
// top time line, at the marker's frame rate when the time is a whole frame of
// it, else at 254016000000; its colour comes from its type (the README's
// table) and every field of its collected record's JSON form
// (CollectedRecordJSON) sits under metadata["qelchrono"].
//
// Toolkit errors (XMP_Error) pass to the caller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// What the export knows of the media files beside the XMP.
struct OTIOExportOptions {
  // The folder an ingredient's relative file path is read from (the
  // document's own, absolute): its target_url is then an absolute file://
  // URL. "" keeps relative paths relative.
  std::string baseFolder;
  // The length (ticks) of the media an ingredient's file holds, given the
  // file path as its record stores it; nullopt when unknown. It gives the
  // clip's media reference its available_range.
  std::function<std::optional<std::int64_t>(const std::string& filePath)> mediaDuration;
};

class QELCHRONO_API OTIOExport {
 public:
  // The whole JSON document, indented by four spaces, ending in a line break.
  static std::string Write(const SXMPMeta& document, const CollectRequest& request);
  static std::string Write(const SXMPMeta& document, const CollectRequest& request, const OTIOExportOptions& options);
};

}  // namespace qelchrono

#endif
