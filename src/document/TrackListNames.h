#ifndef QELCHRONO_DOCUMENT_TRACKLISTNAMES_H
#define QELCHRONO_DOCUMENT_TRACKLISTNAMES_H

// The xmpDM:Tracks names under the track reader's and writer's namespace.

#include "core/CompositionNames.h"

namespace qelchrono {
namespace tracks {

using core::kFrameRate;
using core::kMarkerGuidKey;
using core::kMarkers;
using core::kTrackName;
using core::kTracks;
using core::kTrackType;

}  // namespace tracks
}  // namespace qelchrono

#endif
