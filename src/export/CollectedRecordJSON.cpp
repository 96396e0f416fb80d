#include <qelchrono/CollectedRecordJSON.h>

#include <nlohmann/json.hpp>

namespace qelchrono {
namespace {

using Info = XMPTemporalMetadataInfo;
using Json = nlohmann::ordered_json;

const std::string& Field(const Info& info, Info::_infoFieldEnum field) {
  static const std::string kEmpty;
  const std::string* text = info.GetMarkerFieldPtr(field);
  return text ? *text : kEmpty;
}

Json CuePoints(const std::vector<XMPCuePointParam>& list) {
  Json out = Json::array();
  for (const auto& cue : list) out.push_back({*cue.GetKeyPtr(), *cue.GetValuePtr()});
  return out;
}

Json Keywords(const std::vector<XMPKeywordData>& list) {
  Json out = Json::array();
  for (const auto& keyword : list) {
    const auto& tag = keyword.m_Extension.m_TagDescription;
    out.push_back({{"name", keyword.m_Name},
                   {"payload", tag.m_Payload},
                   {"color", static_cast<std::uint32_t>(tag.m_ARGBColor)},
                   {"index", static_cast<std::uint32_t>(tag.m_Index)},
                   {"id", keyword.m_ID}});
  }
  return out;
}

Json RecordObject(std::int64_t key, const Info& info) {
  Json j;
  j["form"] = CollectedRecordJSON::FormName(info.GetInfoForm());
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

// Bad UTF-8 in a text (possible in XMP written by other programs) is
// replaced rather than failing the whole output.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void AppendCSVCell(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

const std::vector<std::string>& CollectedRecordJSON::Keys() {
  static const std::vector<std::string> kKeys = [] {
    const Info sample("", "", 0, 0, "", "", "", "", std::vector<XMPCuePointParam>{}, "", "", nullptr, nullptr);
    const Json record = RecordObject(0, sample);
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
  }();
  return kKeys;
}

void CollectedRecordJSON::AppendObject(std::string& out, std::int64_t key, const Info& info) {
  out += Dump(RecordObject(key, info));
}

void CollectedRecordJSON::AppendCSVRow(std::string& out, std::int64_t key, const Info& info) {
  const Json record = RecordObject(key, info);
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (it != record.begin()) out += ',';
    const Json& value = it.value();
    AppendCSVCell(out, value.is_string() ? value.get<std::string>() : Dump(value));
  }
}

std::string CollectedRecordJSON::FormName(Info::_infoFormEnum form) {
  switch (form) {
    case Info::kInfoForm_Marker: return "Marker";
    case Info::kInfoForm_MarkerReportback: return "MarkerReportback";
    case Info::kInfoForm_ComponentMetadataReportback: return "ComponentMetadataReportback";
  }
  return std::to_string(static_cast<int>(form));
}

}  // namespace qelchrono
