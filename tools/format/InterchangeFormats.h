#ifndef QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H
#define QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H

// collect --format otio|edl|fcpxml: the library's editorial exports.

#include <string>

#include <xmptoolkit/XMP.h>

#include "model/Collection.h"

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format);

// The export of `meta` for the context's window and options. For edl,
// the context's timecode rate (--rate, else the first track's) is the EDL's
// rate and `timecodeStart` (a timecode, the rate implied) offsets the
// record side. InputError on toolkit errors, UsageError on a bad timecode.
std::string FormatInterchange(const std::string& format, const SXMPMeta& meta, const CollectContext& context,
                              const std::string& timecodeStart);

}  // namespace qelchrono::tool

#endif
