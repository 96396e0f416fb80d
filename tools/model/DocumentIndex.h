#ifndef QELCHRONO_TOOLS_MODEL_DOCUMENTINDEX_H
#define QELCHRONO_TOOLS_MODEL_DOCUMENTINDEX_H

// Labels for the documents of a composition, as the library reports them:
// titles, how each ingredient was placed, the top track's rate.

#include <optional>

#include <qelchrono/XMPComposition.h>
#include <xmptoolkit/XMP.h>

#include "model/Collection.h"

namespace qelchrono::tool {

// Fills baseInstanceID, titles, placements and (when unset) timecodeRate
// from the library's view of the composition.
void IndexDocuments(const SXMPMeta& meta, CollectContext& context);

}  // namespace qelchrono::tool

#endif
