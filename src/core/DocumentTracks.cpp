/*
 * Finds the track list of a document and reads the header of one track at a time from it.
 * FindTracks comes first: the namespace and path it stores are the root from which ReadTrackHeader
 * composes a track's path, and its count bounds the 1-based index.
 */
#include "core/DocumentTracks.h"

#include "core/CompositionNames.h"

#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {
namespace core {
namespace {

void ReadField(const SXMPMeta& xmp, const char* structNS, const std::string& structPath, const char* field,
               std::string* out) {
  // Callers reuse these strings from track to track, so an absent field has to come back empty and
  // not as the last track's text.
  out->clear();
  if (!xmp.GetStructField(structNS, structPath.c_str(), kXMP_NS_DM, field, out, nullptr)) {
    out->clear();
  }
}

}  // namespace

void FindTracks(const SXMPMeta& xmp, const std::string* pantryItemPath, TrackArray* out) {
  if (pantryItemPath == nullptr) {
    out->structNS = kXMP_NS_DM;
    out->path = kTracks;
  } else {
    out->structNS = kXMP_NS_XMP_MM;
    SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, pantryItemPath->c_str(), kXMP_NS_DM, kTracks, &out->path);
  }
  out->count = xmp.CountArrayItems(out->structNS, out->path.c_str());
}

void ReadTrackHeader(const SXMPMeta& xmp, const TrackArray& tracks, XMP_Index index, std::string* trackPath,
                     TrackHeader* out, std::string* frameRateText) {
  SXMPUtils::ComposeArrayItemPath(tracks.structNS, tracks.path.c_str(), index, trackPath);
  ReadField(xmp, tracks.structNS, *trackPath, kTrackName, &out->name);
  ReadField(xmp, tracks.structNS, *trackPath, kTrackType, &out->type);
  ReadField(xmp, tracks.structNS, *trackPath, kFrameRate, frameRateText);
  // A track without rate text keeps 1/1, and hasFrameRate tells that apart from a rate that was
  // read.
  out->rateNumerator = 1;
  out->rateDenominator = 1;
  out->hasFrameRate = !frameRateText->empty();
  if (out->hasFrameRate) {
    XMPDocOpsTemporal::ParseExternalFrameRateString(frameRateText->c_str(), &out->rateNumerator,
                                                    &out->rateDenominator);
  }
}

}  // namespace core
}  // namespace qelchrono
