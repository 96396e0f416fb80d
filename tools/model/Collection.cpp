/*
 * Turns record forms and instance IDs into text for the output formats, falling back step by step
 * so that a document's label is never empty.
 */
#include "model/Collection.h"

#include <qelchrono/CollectedRecordJSON.h>

namespace qelchrono::tool {

std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form) { return CollectedRecordJSON::FormName(form); }

std::string DocumentLabel(const CollectContext& context, const std::string& instanceID) {
  std::string title = context.composition->TitleOf(instanceID);
  if (title.empty() && instanceID == context.BaseInstanceID()) {
    // The top document is named after its file.
    const std::size_t slash = context.sourceName.find_last_of('/');
    title = slash == std::string::npos ? context.sourceName : context.sourceName.substr(slash + 1);
  }
  if (!title.empty()) return title;
  std::string id = instanceID;
  // The common prefix goes first, or it would fill the eight characters kept below.
  if (id.rfind("xmp.iid:", 0) == 0) id = id.substr(8);
  if (id.empty()) return "(no instance ID)";
  return id.size() > 13 ? id.substr(0, 8) + "…" : id;
}

}  // namespace qelchrono::tool
