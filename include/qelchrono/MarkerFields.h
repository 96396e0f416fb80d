#ifndef QELCHRONO_MARKERFIELDS_H
#define QELCHRONO_MARKERFIELDS_H

// The fields of a marker as marker lists hold them (MarkerList.h), in one
// order for every writer (JSON, CSV and its header, the Python records), so
// that ReadMarkerList reads back what any of them wrote.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <qelchrono/Export.h>
#include <qelcore/UTF.h>

#include <qelchrono/Marker.h>
#include <qelchrono/MarkerList.h>

namespace qelchrono {

// Reused from marker to marker so that UTF-8 texts cost no allocation each.
struct MarkerScratch {
  std::string text;
  std::vector<std::pair<std::string, std::string>> cues;
};

inline const std::string& Utf8Into(std::string& out, const Marker::UTF16String& text) {
  out = qelcore::utility::UTF16to8(text);
  return out;
}

// writer.Text(name, utf8), writer.Number(name, int64), writer.CuePoints(name, pairs).
// The track fields come last; `withTrack` false leaves them out.
template <class Writer>
void VisitMarkerFields(Writer& writer, const Marker& marker, const MarkerTrack* track, MarkerScratch& scratch,
                       bool withTrack = true) {
  std::string& text = scratch.text;
  writer.Text("markerID", marker.GetMarkerIDRef());
  writer.Text("name", Utf8Into(text, marker.GetNameRef()));
  writer.Text("comment", Utf8Into(text, marker.GetCommentRef()));
  writer.Text("type", Utf8Into(text, marker.GetTypeRef()));
  writer.Number("startTime", marker.GetStartTime().GetTicks());
  writer.Number("duration", marker.GetDuration().GetTicks());
  writer.Text("location", Utf8Into(text, marker.GetLocationRef()));
  writer.Text("target", Utf8Into(text, marker.GetTargetRef()));
  writer.Text("cuePointType", Utf8Into(text, marker.GetCuePointTypeRef()));
  writer.Text("speaker", Utf8Into(text, marker.GetSpeakerRef()));
  writer.Text("probability", Utf8Into(text, marker.GetProbabilityRef()));
  scratch.cues.clear();
  for (const auto& cue : marker.GetCuePointList())
    scratch.cues.emplace_back(qelcore::utility::UTF16to8(cue.GetKey()), qelcore::utility::UTF16to8(cue.GetValue()));
  writer.CuePoints("cuePoints", scratch.cues);
  if (!withTrack) return;
  static const MarkerTrack kNoTrack;
  const MarkerTrack& shown = track ? *track : kNoTrack;
  writer.Text("trackName", shown.name);
  writer.Text("trackType", shown.type);
  writer.Text("trackRate", RateKeyText(shown.rate));
}

// [[key, value], ...] as JSON text.
QELCHRONO_API void AppendCuePointsJson(std::string& out, const std::vector<std::pair<std::string, std::string>>& cues);

}  // namespace qelchrono

#endif
