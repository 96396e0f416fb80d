#ifndef QELCHRONO_CORE_DOCUMENTTRACKS_H
#define QELCHRONO_CORE_DOCUMENTTRACKS_H

// Where a document of a composition keeps its xmpDM:Tracks, and the header
// of one track (name, type, rate). The top document's tracks are a
// top-level xmpDM property; a pantry item's lie in that item, an xmpMM
// struct.

#include <cstdint>
#include <string>

#include <xmptoolkit/XMP.h>

namespace qelchrono {
namespace core {

struct TrackArray {
  const char* structNS = kXMP_NS_DM;
  std::string path;
  XMP_Index count = 0;
};

struct TrackHeader {
  std::string name;
  std::string type;
  // xmpDM:frameRate read as a rate; 1/1 when the track states none.
  std::int64_t rateNumerator = 1;
  std::int64_t rateDenominator = 1;
  bool hasFrameRate = false;
};

// The tracks of the document itself (null) or of a pantry item.
void FindTracks(const SXMPMeta& xmp, const std::string* pantryItemPath, TrackArray* out);

// Track `index` (1-based): its struct path and header. `frameRateText` is
// scratch space.
void ReadTrackHeader(const SXMPMeta& xmp, const TrackArray& tracks, XMP_Index index, std::string* trackPath,
                     TrackHeader* out, std::string* frameRateText);

}  // namespace core
}  // namespace qelchrono

#endif
