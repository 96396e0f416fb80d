// json: one object per line (JSON Lines), times as tick integers.

#include <cstdint>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelcore/UTF.h>

#include "format/Formats.h"

namespace qelchrono::tool {
namespace {

std::string Utf8(const Marker::UTF16String& text) { return qelcore::utility::UTF16to8(text); }

// Invalid UTF-8 in a text (possible in XMP read from other programs) is
// replaced rather than aborting the whole output.
std::string Dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string FormatCollectionJson(const Collection& records) {
  std::string out;
  for (const auto& [key, info] : records) {
    CollectedRecordJSON::AppendObject(out, key, info);
    out += '\n';
  }
  return out;
}

nlohmann::ordered_json MarkerToJson(const Marker& marker) {
  nlohmann::ordered_json j;
  j["markerID"] = marker.GetMarkerID();
  j["name"] = Utf8(marker.GetName());
  j["comment"] = Utf8(marker.GetComment());
  j["type"] = Utf8(marker.GetType());
  j["startTime"] = marker.GetStartTime().GetTicks();
  j["duration"] = marker.GetDuration().GetTicks();
  j["location"] = Utf8(marker.GetLocation());
  j["target"] = Utf8(marker.GetTarget());
  j["cuePointType"] = Utf8(marker.GetCuePointType());
  j["speaker"] = Utf8(marker.GetSpeaker());
  j["probability"] = Utf8(marker.GetProbability());
  nlohmann::ordered_json cues = nlohmann::ordered_json::array();
  for (const auto& cue : marker.GetCuePointList()) cues.push_back({Utf8(cue.GetKey()), Utf8(cue.GetValue())});
  j["cuePoints"] = cues;
  return j;
}

std::string FormatMarkersJson(const MarkerList& markers) {
  std::string out;
  for (const auto& m : markers)
    if (m) out += Dump(MarkerToJson(*m)) + "\n";
  return out;
}

}  // namespace qelchrono::tool
