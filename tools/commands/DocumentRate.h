#ifndef QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H
#define QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H

// Times typed without a rate, read at the document's own frame rate (its
// first track's, as the library reports it).

#include <string>

#include <xmptoolkit/XMP.h>

#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

// ParseTimeOption, with timecode that has no "@rate" read at the document's
// first track rate.
TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const SXMPMeta& meta);

}  // namespace qelchrono::tool

#endif
