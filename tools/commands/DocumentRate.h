#ifndef QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H
#define QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H

// The document's own frame rate (its first track's), which times typed
// without one are read at.

#include <string>

#include <xmptoolkit/XMP.h>

#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

// The frame rate of the document's first track; unset when it has none.
FrameRate FirstTrackRate(const SXMPMeta& meta);

// ParseTimeOption, with timecode that has no "@rate" read at the document's
// first track rate.
TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const SXMPMeta& meta);

}  // namespace qelchrono::tool

#endif
