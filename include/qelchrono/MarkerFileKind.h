#ifndef QELCHRONO_MARKERFILEKIND_H
#define QELCHRONO_MARKERFILEKIND_H

// What the bytes handed over as a marker list are, by their first bytes.
// Marker lists are JSON or CSV text (MarkerList.h); the other files people
// give in their place (a media file, an FFmpeg metadata file, an XMP
// packet, an editorial interchange file under another extension) are
// recognised here, so that the message says what they are and a reader for
// one of them can be chosen by its kind.

#include <string>
#include <string_view>

#include <qelchrono/Export.h>

namespace qelchrono {

enum class MarkerFileKind {
  kMarkerList,   // anything that is no other kind: read as JSON or CSV
  kMedia,        // a media container ("an MP4 file", "a Matroska or WebM file" ...)
  kFfmetadata,   // ";FFMETADATA1": FFmpeg's metadata and chapters text
  kXmp,          // an XMP packet or sidecar
  kInterchange,  // OpenTimelineIO, FCPXML, FCP 7 XML, EDL or WebVTT text
  kOtherXml,     // XML of any other kind
};

struct MarkerFileType {
  MarkerFileKind kind = MarkerFileKind::kMarkerList;
  std::string description;  // for people, with its article: "an MP4 file"; "" for a marker list
  std::string extension;    // the extension an interchange file is read by (".otio"), else ""
};

QELCHRONO_API MarkerFileType DetectMarkerFile(std::string_view bytes);
// The same for the first bytes of a regular file; a marker list (nothing
// known) for anything else, which is left unread (a pipe is read once).
QELCHRONO_API MarkerFileType DetectMarkerFileAt(const std::string& path);

// "NAME is an MP4 file, not a marker list (JSON or CSV)", for an interchange
// file with the extension it is read by ("; name it .otio to read it as an
// OpenTimelineIO file"); "" for a marker list.
QELCHRONO_API std::string NotAMarkerListMessage(const MarkerFileType& source, const std::string& displayName);

}  // namespace qelchrono

#endif
