#include "model/InterchangeInput.h"

#include <qelchrono/InterchangeImport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeInput(const std::string& path) { return InterchangeImport::IsInterchangeFile(path); }

void SetMarkersFromInterchange(SXMPMeta& meta, const std::string& path, const std::string& text,
                               const std::string& displayName) {
  std::vector<InterchangeMarker> markers;
  try {
    markers = InterchangeImport::Read(path, text);
  } catch (const XMP_Error& error) {
    throw InputError(displayName + ": " + error.GetErrMsg());
  }
  OnFile(displayName, [&] { InterchangeImport::WriteTracks(meta, markers); });
}

}  // namespace qelchrono::tool
