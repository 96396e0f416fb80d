#ifndef QELCHRONO_TOOLS_MODEL_MARKERINPUT_H
#define QELCHRONO_TOOLS_MODEL_MARKERINPUT_H

// Reading a marker list for `markers set`: what `markers --format json|csv`
// or `collect --format json|csv` wrote (JSON: one object a line, or one
// array; CSV: a header row, RFC 4180 quoting, CRLF or LF lines, an optional
// UTF-8 byte-order mark).
//
// Marker keys: markerID, name, comment, type, startTime, duration, location,
// target, cuePointType, speaker, probability, cuePoints ([[key, value], ...])
// and the marker's track: trackName, trackType, trackRate ("25",
// "30000/1001"). Times are tick integers or time texts ("1.5s", "25f25").
// A missing markerID gives the marker a new one; every other key may be
// left out.
//
// A collected record (it has a "form") becomes the marker it reports, on the
// collecting document's time line: clippedStart and clippedDuration are its
// times, markerType (else trackType) its type, startRateNum/startRateDen its
// track's rate; records of documents and ingredients are skipped. Keys
// neither form knows are ignored, with a note.

#include <string>
#include <vector>

#include "format/Formats.h"
#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

struct MarkerInput {
  MarkerList markers;
  // For each marker, its index in `tracks`, or -1 when its row named no track.
  std::vector<int> trackOf;
  std::vector<MarkerTrack> tracks;  // in order of first appearance
  // What the reader passed over (ignored keys, skipped records), for stderr.
  std::vector<std::string> notes;
};

// InputError (exit 2) naming the file, the line or record and the reason.
MarkerInput ReadMarkerInput(const std::string& text, const std::string& displayName);

// The markers alone.
MarkerList ParseMarkerList(const std::string& text, const std::string& displayName);

}  // namespace qelchrono::tool

#endif
