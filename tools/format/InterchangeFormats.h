#ifndef QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H
#define QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H

// collect --format otio|edl|fcpxml|fcp7: the library's editorial exports.

#include <string>
#include <vector>

#include <xmptoolkit/XMP.h>

#include "model/Collection.h"

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format);

// The export of `meta` for the context's window and options. For edl,
// the context's timecode rate (--rate, else the first track's) is the EDL's
// rate and `timecodeStart` (a timecode, the rate implied) offsets the
// record side and `edlTrack` chooses the track written. Only markers of
// `types` are written (none: all). InputError on toolkit errors, UsageError
// on a bad timecode or track.
struct InterchangeFormatOptions {
  std::string timecodeStart = "00:00:00:00";
  int edlTrack = 1;
  std::vector<std::string> types;
};
std::string FormatInterchange(const std::string& format, const SXMPMeta& meta, const CollectContext& context,
                              const InterchangeFormatOptions& choices);

}  // namespace qelchrono::tool

#endif
