#ifndef QELCHRONO_TOOLS_MODEL_MARKERINPUT_H
#define QELCHRONO_TOOLS_MODEL_MARKERINPUT_H

// Reading a marker list for `markers set`: what `markers --format json`
// (one object a line, or one JSON array) or `--format csv` wrote. Keys:
// markerID, name, comment, type, startTime, duration, location, target,
// cuePointType, speaker, probability, cuePoints ([[key, value], ...]).
// Times are tick integers or time texts ("1.5s", "25f25", ...). A missing
// markerID gives the marker a new one; every other key may be left out.

#include <string>

#include "format/Formats.h"

namespace qelchrono::tool {

// InputError (exit 2) naming the file, the line or record and the reason.
MarkerList ParseMarkerList(const std::string& text, const std::string& displayName);

}  // namespace qelchrono::tool

#endif
