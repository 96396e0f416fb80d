#include <qelchrono/FCPXMLExport.h>

namespace qelchrono {

std::string FCPXMLExport::Write(const SXMPMeta&, const CollectRequest&) { return ""; }

}  // namespace qelchrono
