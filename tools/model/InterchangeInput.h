#ifndef QELCHRONO_TOOLS_MODEL_INTERCHANGEINPUT_H
#define QELCHRONO_TOOLS_MODEL_INTERCHANGEINPUT_H

// markers set --from X.otio|X.edl|X.fcpxml|X.vtt: the library's
// interchange importers, chosen by the file's extension.

#include <string>

#include <xmptoolkit/XMP.h>

namespace qelchrono::tool {

bool IsInterchangeInput(const std::string& path);

// Replaces the document's tracks by the markers of the interchange file
// (one track per marker type, each time exact). InputError naming the file
// and where in it, on a file the importer refuses, and on a file without
// markers unless allowEmpty (see RefuseEmptyMarkerFile).
void SetMarkersFromInterchange(SXMPMeta& meta, const std::string& path, const std::string& text,
                               const std::string& displayName, bool allowEmpty = false);

// InputError "NAME: holds no markers ..." when markerCount is 0 and
// allowEmpty is not set: an empty marker file (0 bytes, or only a header)
// would remove every marker of the document.
void RefuseEmptyMarkerFile(std::size_t markerCount, const std::string& displayName, bool allowEmpty);

}  // namespace qelchrono::tool

#endif
