#ifndef QELCHRONO_CORE_COMPOSITIONNAMES_H
#define QELCHRONO_CORE_COMPOSITIONNAMES_H

// The XMP names of a composed document's layout, shared by every reader and
// writer of tracks, ingredients and the pantry.

namespace qelchrono {
namespace core {

// Top-level properties and pantry item fields (xmpMM, Tracks xmpDM).
constexpr const char kInstanceID[] = "InstanceID";
constexpr const char kPantry[] = "Pantry";
constexpr const char kIngredients[] = "Ingredients";
constexpr const char kTracks[] = "Tracks";

// Track fields (xmpDM).
constexpr const char kTrackName[] = "trackName";
constexpr const char kTrackType[] = "trackType";
constexpr const char kFrameRate[] = "frameRate";
constexpr const char kMarkers[] = "markers";
// The cue point that carries a marker's identifier next to its guid field.
constexpr const char kMarkerGuidKey[] = "marker_guid";

// Ingredient record fields (stRef) and their values.
constexpr const char kIngredientInstanceID[] = "instanceID";
constexpr const char kFromPart[] = "fromPart";
constexpr const char kToPart[] = "toPart";
constexpr const char kPartMapping[] = "partMapping";
constexpr const char kMaskMarkers[] = "maskMarkers";
constexpr const char kMaskAll[] = "All";
constexpr const char kMappingLinear[] = "linear";
constexpr const char kMappingLinearReversed[] = "linear-reversed";

}  // namespace core
}  // namespace qelchrono

#endif
