#ifndef QELCHRONO_COLLECTOR_COLLECTORNAMES_H
#define QELCHRONO_COLLECTOR_COLLECTORNAMES_H

// XMP property and field names and the fixed texts the collector reads and
// reports.

namespace qelchrono {
namespace collector {

// Top-level properties (unprefixed names resolve in the schema passed along).
constexpr const char kInstanceID[] = "InstanceID";

// Track fields (xmpDM).
constexpr const char kMarkers[] = "markers";

// Ingredient fields (all stRef).
constexpr const char kIngredientInstanceID[] = "instanceID";
constexpr const char kFromPart[] = "fromPart";
constexpr const char kToPart[] = "toPart";
constexpr const char kPartMapping[] = "partMapping";
constexpr const char kMaskMarkers[] = "maskMarkers";
constexpr const char kMaskAll[] = "All";

// Cue point whose value is the marker's identifier when the GUID is absent.
constexpr const char kMarkerGuidKey[] = "marker_guid";

// Report texts.
constexpr const char kBaseDocumentName[] = "Base Document";
constexpr const char kComponentMetadataName[] = "ComponentMetadata";
constexpr const char kMappingLinear[] = "linear";
constexpr const char kMappingLinearReversed[] = "linear-reversed";
constexpr const char kNoQualifierSuffix[] = "/-noqualifier-";

}  // namespace collector
}  // namespace qelchrono

#endif
