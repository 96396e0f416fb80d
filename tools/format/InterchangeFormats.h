#ifndef QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H
#define QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H

// collect --format otio|edl|fcpxml: the library's editorial exports.

#include <string>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format);

// The export of the document for the request (window, options, types).
// For edl, `rate` (--rate; unset: the first track's, else the media's) is
// the EDL's rate and `timecodeStart` (a timecode, the rate implied) offsets
// the record side. InputError on toolkit errors, UsageError on a bad timecode.
std::string FormatInterchange(const std::string& format, const MediaDocument& document, const CollectRequest& request,
                              FrameRate rate, const std::string& timecodeStart);

}  // namespace qelchrono::tool

#endif
