#include "model/Collection.h"

#include <qelchrono/CollectedRecordJSON.h>

namespace qelchrono::tool {

std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form) { return CollectedRecordJSON::FormName(form); }

std::string DocumentLabel(const CollectContext& context, const std::string& instanceID) {
  auto it = context.titles.find(instanceID);
  if (it != context.titles.end() && !it->second.empty()) return it->second;
  std::string id = instanceID;
  if (id.rfind("xmp.iid:", 0) == 0) id = id.substr(8);
  if (id.empty()) return "(no instance ID)";
  return id.size() > 13 ? id.substr(0, 8) + "…" : id;
}

}  // namespace qelchrono::tool
