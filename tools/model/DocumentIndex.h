#ifndef QELCHRONO_TOOLS_MODEL_DOCUMENTINDEX_H
#define QELCHRONO_TOOLS_MODEL_DOCUMENTINDEX_H

// Labels for the documents of a composition, as the library reports them:
// titles, how each ingredient was placed, the top track's rate.

#include <optional>

#include <qelchrono/XMPComposition.h>
#include <xmptoolkit/XMP.h>

#include "model/Collection.h"

namespace qelchrono::tool {

// The rate the document's first track states, if it states one (1/1
// included): the default rate of the timecode column and of `markers set`.
std::optional<FrameRate> FirstTrackRate(const XMPComposition& composition);

// Fills baseInstanceID, titles, placements and (when unset) timecodeRate
// from the library's view of the composition.
void IndexDocuments(const SXMPMeta& meta, CollectContext& context);

// Runs the collector over the metadata (InputError on toolkit errors).
Collection CollectRecords(const SXMPMeta& meta, unsigned char options, std::int64_t start, std::int64_t duration,
                          const std::string& file);

// "base-report,nested-markers", "0x2F", "47": the collector's option bits.
// UsageError for unknown names or values above 0x7F.
unsigned char ParseCollectOptions(const std::string& text);

}  // namespace qelchrono::tool

#endif
