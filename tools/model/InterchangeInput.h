#ifndef QELCHRONO_TOOLS_MODEL_INTERCHANGEINPUT_H
#define QELCHRONO_TOOLS_MODEL_INTERCHANGEINPUT_H

// markers set --from X.otio|X.edl|X.fcpxml|X.fcpxmld|X.xml|X.vtt: the library's
// interchange importers, chosen by the file's extension.

#include <cstdint>
#include <string>

#include <xmptoolkit/XMP.h>

namespace qelchrono::tool {

bool IsInterchangeInput(const std::string& path);
bool IsEdlInput(const std::string& path);
// The file to read for `path` (a .fcpxmld bundle's Info.fcpxml).
std::string InterchangeTextFile(const std::string& path);

// Replaces the document's tracks by the markers of the interchange file
// (one track per marker type, each time exact). InputError naming the file
// and where in it, on a file the importer refuses; the importer's notes go
// to standard error. rate 0/0: the file's own (an EDL's --rate otherwise).
void SetMarkersFromInterchange(SXMPMeta& meta, const std::string& path, const std::string& text,
                               const std::string& displayName, std::int64_t rateNumerator = 0,
                               std::int64_t rateDenominator = 0);

}  // namespace qelchrono::tool

#endif
