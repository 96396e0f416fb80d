#ifndef QELCHRONO_TOOLS_OUTPUT_EDITEDXMPOUTPUT_H
#define QELCHRONO_TOOLS_OUTPUT_EDITEDXMPOUTPUT_H

// Where an editing command's XMP goes: back into a media file of the input's
// format (-o OUT or --in-place), or into a sidecar (-o OUT.xmp, any output
// for a sidecar or scanned input, or "-" for standard output).

#include <string>

#include <xmptoolkit/XMP.h>

#include "input/XmpInput.h"

namespace qelchrono::tool {

// OutputError "NAME: MKV: writing XMP is not supported" when the input is a
// media file of a format that is read but not written.
void RefuseReadOnlyMedia(const XmpInput& input);

// UsageError when `out` names, by its extension, a media format other than
// the input's, or a media file for an input that is not one.
void CheckOutputFormat(const XmpInput& input, const std::string& out);

// Writes `meta` as the XMP of `out` (OutputError when that fails; every
// existing file is then as it was).
void WriteEditedXmp(const XmpInput& input, const std::string& out, const SXMPMeta& meta);

}  // namespace qelchrono::tool

#endif
