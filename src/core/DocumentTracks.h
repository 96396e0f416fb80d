#ifndef QELCHRONO_CORE_DOCUMENTTRACKS_H
#define QELCHRONO_CORE_DOCUMENTTRACKS_H

// Where a document of a composition keeps its xmpDM:Tracks, and the header
// of one track (name, type, rate). The top document's tracks are a
// top-level xmpDM property; a pantry item's lie in that item, an xmpMM
// struct.

#include <cstdint>
#include <string>

#include <qelchrono/XMPComposition.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {
namespace core {

struct TrackArray {
  const char* structNS = kXMP_NS_DM;
  std::string path;
  XMP_Index count = 0;
};

// Name, type and rate of a track (the marker count is left as it is).
using TrackHeader = XMPComposition::Track;

// The tracks of the document itself (null) or of a pantry item.
void FindTracks(const SXMPMeta& xmp, const std::string* pantryItemPath, TrackArray* out);

// Track `index` (1-based): its struct path and header. `frameRateText` is
// scratch space.
void ReadTrackHeader(const SXMPMeta& xmp, const TrackArray& tracks, XMP_Index index, std::string* trackPath,
                     TrackHeader* out, std::string* frameRateText);

}  // namespace core
}  // namespace qelchrono

#endif
