#ifndef QELCHRONO_DOCUMENT_TRACKLISTNAMES_H
#define QELCHRONO_DOCUMENT_TRACKLISTNAMES_H

// Names of the xmpDM:Tracks layout shared by the track reader and writer.

namespace qelchrono {
namespace tracks {

constexpr const char kTracks[] = "Tracks";
constexpr const char kTrackName[] = "trackName";
constexpr const char kTrackType[] = "trackType";
constexpr const char kFrameRate[] = "frameRate";
constexpr const char kMarkers[] = "markers";
// The cue point that carries a marker's identifier next to its guid field.
constexpr const char kMarkerGuidKey[] = "marker_guid";

}  // namespace tracks
}  // namespace qelchrono

#endif
