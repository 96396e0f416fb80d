/*
 * Merges two sources of keywords into one list: the record's own come first, then those decoded
 * from JSON in its cue points.
 */
#include "model/ShownKeywords.h"

#include <nlohmann/json.hpp>

namespace qelchrono::tool {

bool IsKeywordCuePoint(const XMPCuePointParam& cue) { return cue.GetKeyPtr()->rfind(kKeywordExtQELPrefixV1, 0) == 0; }

std::vector<ShownKeyword> KeywordsOf(const XMPTemporalMetadataInfo& info) {
  std::vector<ShownKeyword> out;
  for (const auto& kw : info.GetKeywords())
    out.push_back(ShownKeyword{kw.m_Name, kw.m_Extension.m_TagDescription.m_Payload,
                               static_cast<std::uint32_t>(kw.m_Extension.m_TagDescription.m_ARGBColor)});
  for (const auto& cue : info.GetCuePointParamList()) {
    if (!IsKeywordCuePoint(cue)) continue;
    // With exceptions off, bad JSON gives a discarded value, which fails the object test below.
    nlohmann::json j = nlohmann::json::parse(*cue.GetValuePtr(), nullptr, false);
    if (!j.is_object()) continue;
    ShownKeyword k;
    // A missing or wrongly typed member keeps its default, and the keyword is still listed.
    if (j.contains("name") && j["name"].is_string()) k.name = j["name"];
    if (j.contains("payload") && j["payload"].is_string()) k.payload = j["payload"];
    // Read as signed and then cut to 32 bits, so -1 becomes 0xFFFFFFFF.
    if (j.contains("color") && j["color"].is_number_integer())
      k.color = static_cast<std::uint32_t>(j["color"].get<std::int64_t>());
    out.push_back(k);
  }
  return out;
}

}  // namespace qelchrono::tool
