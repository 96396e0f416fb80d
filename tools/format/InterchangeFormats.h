#ifndef QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H
#define QELCHRONO_TOOLS_FORMAT_INTERCHANGEFORMATS_H

// collect --format otio|edl|fcpxml|fcp7: the library's editorial exports.

#include <string>
#include <vector>

#include <qelchrono/CollectRequest.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format);

// The export of the document for the request (window, options, types).
// The media's own frame rate is the exports' rate where the document's
// tracks state none. For edl, `rate` (--rate; unset: the first track's, else
// the media's, else 25) is
// the EDL's rate, `timecodeStart` (a timecode, the rate implied) offsets
// the record side and `edlTrack` (from 1) chooses the track written (clips
// that overlap go on separate tracks). InputError on toolkit errors,
// UsageError on a bad timecode or track.
std::string FormatInterchange(const std::string& format, const MediaDocument& document, CollectRequest request,
                              FrameRate rate, const std::string& timecodeStart, int edlTrack = 1);

}  // namespace qelchrono::tool

#endif
