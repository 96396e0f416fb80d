#ifndef QELCHRONO_TOOLS_MODEL_MARKERRATE_H
#define QELCHRONO_TOOLS_MODEL_MARKERRATE_H

// The frame rate new markers are written at when nobody names one, so that
// no time is rounded on the way into the XMP.

#include <cstdint>

#include <xmptoolkit/XMP.h>

#include "format/Formats.h"
#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

// True when the tick count is a whole number of frames at the rate (an
// unspecified time always is).
bool IsWholeFrames(std::int64_t ticks, FrameRate rate);

// The rate of the document's first track when every marker's start and
// duration is a whole frame of it, else ticks (254016000000/1).
FrameRate DefaultMarkerRate(const SXMPMeta& meta, const MarkerList& markers);

}  // namespace qelchrono::tool

#endif
