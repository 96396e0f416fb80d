#include "model/InterchangeInput.h"

#include <qelchrono/InterchangeImport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeInput(const std::string& path) { return InterchangeImport::IsInterchangeFile(path); }

void SetMarkersFromInterchange(SXMPMeta& meta, const std::string& path, const std::string& text,
                               const std::string& displayName, bool allowEmpty) {
  std::vector<InterchangeMarker> markers;
  try {
    markers = InterchangeImport::Read(path, text);
  } catch (const XMP_Error& error) {
    throw InputError(displayName + ": " + error.GetErrMsg());
  }
  RefuseEmptyMarkerFile(markers.size(), displayName, allowEmpty);
  OnFile(displayName, [&] { InterchangeImport::WriteTracks(meta, markers); });
}

void RefuseEmptyMarkerFile(std::size_t markerCount, const std::string& displayName, bool allowEmpty) {
  if (markerCount != 0 || allowEmpty) return;
  throw InputError(displayName +
                   ": holds no markers: refusing to remove every marker (give --allow-empty to do that)");
}

}  // namespace qelchrono::tool
