#include <qelchrono/OTIOExport.h>

namespace qelchrono {

std::string OTIOExport::Write(const SXMPMeta&, const CollectRequest&) { return "{}\n"; }

}  // namespace qelchrono
