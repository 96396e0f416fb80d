#ifndef QELCHRONO_COLLECTOR_COLLECTORNAMES_H
#define QELCHRONO_COLLECTOR_COLLECTORNAMES_H

// The fixed texts the collector reports (the XMP names are in
// core/CompositionNames.h).

namespace qelchrono {
namespace collector {

// Report texts.
constexpr const char kBaseDocumentName[] = "Base Document";
constexpr const char kComponentMetadataName[] = "ComponentMetadata";
constexpr const char kNoQualifierSuffix[] = "/-noqualifier-";

}  // namespace collector
}  // namespace qelchrono

#endif
