// json: one object per line (JSON Lines), times as tick integers.

#include <cstdint>

#include <qelcore/UTF.h>

#include "format/Formats.h"

namespace qelchrono::tool {
namespace {

using Info = XMPTemporalMetadataInfo;

nlohmann::ordered_json CuePoints(const std::vector<XMPCuePointParam>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& cue : list) out.push_back({*cue.GetKeyPtr(), *cue.GetValuePtr()});
  return out;
}

nlohmann::ordered_json Keywords(const std::vector<XMPKeywordData>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& kw : list) {
    const auto& tag = kw.m_Extension.m_TagDescription;
    out.push_back({{"name", kw.m_Name},
                   {"payload", tag.m_Payload},
                   {"color", static_cast<std::uint32_t>(tag.m_ARGBColor)},
                   {"index", static_cast<std::uint32_t>(tag.m_Index)},
                   {"id", kw.m_ID}});
  }
  return out;
}

std::string Utf8(const Marker::UTF16String& text) { return qelcore::utility::UTF16to8(text); }

// Invalid UTF-8 in a text (possible in XMP read from other programs) is
// replaced rather than aborting the whole output.
std::string Dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

nlohmann::ordered_json RecordToJson(std::int64_t key, const Info& info) {
  nlohmann::ordered_json j;
  j["form"] = FormName(info.GetInfoForm());
  j["key"] = key;
  j["name"] = Field(info, Info::kInfoField_Name);
  j["comment"] = Field(info, Info::kInfoField_Comment);
  j["markerID"] = Field(info, Info::kInfoField_MarkerID);
  j["containingInstanceID"] = Field(info, Info::kInfoField_ReportedContainingInstanceID);
  j["trackName"] = Field(info, Info::kInfoField_ReportedTrackName);
  j["trackType"] = Field(info, Info::kInfoField_ReportedTrackType);
  j["startTime"] = info.GetStartTime();
  j["startRateNum"] = info.GetStartTimeFrameRateNumerator();
  j["startRateDen"] = info.GetStartTimeFrameRateDenominator();
  j["duration"] = info.GetDuration();
  j["durationRateNum"] = info.GetDurationFrameRateNumerator();
  j["durationRateDen"] = info.GetDurationFrameRateDenominator();
  j["clippedStart"] = info.GetReportedClippedStartTime();
  j["clippedDuration"] = info.GetReportedClippedDuration();
  j["partMapping"] = Field(info, Info::kInfoField_ReportedPartMapping);
  j["markerType"] = Field(info, Info::kInfoField_MarkerType);
  j["location"] = Field(info, Info::kInfoField_Location);
  j["target"] = Field(info, Info::kInfoField_Target);
  j["cuePointType"] = Field(info, Info::kInfoField_CuePointType);
  j["cuePoints"] = CuePoints(info.GetCuePointParamList());
  j["speaker"] = Field(info, Info::kInfoField_Speaker);
  j["probability"] = Field(info, Info::kInfoField_Probability);
  j["componentInstanceID"] = Field(info, Info::kInfoField_ComponentMetadataInstanceID);
  j["keywords"] = Keywords(info.GetKeywords());
  return j;
}

std::string FormatCollectionJson(const Collection& records) {
  std::string out;
  for (const auto& [key, info] : records) out += Dump(RecordToJson(key, info)) + "\n";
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
