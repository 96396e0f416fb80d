// The record writers append their text directly; a JSON library's compact
// dump is the reference for every byte, the escaping and the replacement
// of ill-formed UTF-8 included.

#include <qelchrono/CollectedRecordJSON.h>

#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "records/KeywordCodec.h"

namespace qelchrono {
namespace {

using Json = nlohmann::ordered_json;
using Info = XMPTemporalMetadataInfo;

// Compact dump with ensure_ascii off, so valid UTF-8 stays as raw bytes. The replace handler
// matters: the library's default one throws on ill-formed UTF-8, where this one writes U+FFFD.
std::string Reference(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Written(const std::string& text) {
  std::string out;
  CollectedRecordJSON::AppendJSONString(out, text);
  return out;
}

TEST(CollectedRecordJSON, StringsMatchTheReferenceDump) {
  // The text with a NUL needs its explicit length of 10, since the const char* constructor would
  // stop after "nul". In the last row a cut sequence meets a byte that must be read again, not
  // swallowed: a, E2 82, x, euro sign gives a, one U+FFFD, x, euro sign.
  const std::vector<std::string> tricky = {
      "", "plain", "quote \" backslash \\ slash /", std::string("nul\0inside", 10), "\b\f\n\r\t\x01\x1f\x7f",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC",  // 2, 3 and 4 byte sequences
      "\xC3", "\xE2\x82", "\xF0\x9F\x8E",           // cut at the end
      "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",   // overlong, surrogate
      "\xF4\x90\x80\x80", "\xF5\x80", "\xFF\xFE",   // above U+10FFFF, never-valid bytes
      "\x80x\xBF", "a\xE2\x82x\xE2\x82\xAC", "\xE2\xC3\xA9", "\xF0\x9F\x8E\xE2\x82\xAC",
  };
  for (const std::string& text : tricky) EXPECT_EQ(Written(text), Reference(text)) << Reference(text);

  // Random bytes biased towards the UTF-8 boundaries.
  std::mt19937 random(16);
  // Second bytes on both sides of each limit: after F0, 8F is overlong and 90 is valid; after F4,
  // 8F is valid and 90 is past U+10FFFF; after ED, 9F is valid and A0 starts a surrogate.
  const unsigned char pool[] = {'a', '"', '\\', 0x00, 0x1F, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // The fixed seed and plain modulo give the same strings in each run, so a failure can be
  // repeated.
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 8, enough for two 4-byte sequences or several broken ones in a row.
    std::string text(random() % 9, ' ');
    for (char& c : text) c = static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(Written(text), Reference(text)) << Reference(text);
  }
}

// The record as a JSON library builds it, for comparison.
Json ReferenceRecord(std::int64_t key, const Info& info, const std::vector<XMPKeywordData>& keywords) {
  auto field = [&](Info::_infoFieldEnum which) { return *info.GetMarkerFieldPtr(which); };
  Json j;
  // ordered_json keeps insertion order, so the order of these assignments is itself expected
  // output, for the object text, the CSV columns and Keys(). Moving a line changes what the tests
  // demand.
  j["form"] = CollectedRecordJSON::FormName(info.GetInfoForm());
  j["key"] = key;
  j["name"] = field(Info::kInfoField_Name);
  j["comment"] = field(Info::kInfoField_Comment);
  j["markerID"] = field(Info::kInfoField_MarkerID);
  j["containingInstanceID"] = field(Info::kInfoField_ReportedContainingInstanceID);
  j["trackName"] = field(Info::kInfoField_ReportedTrackName);
  j["trackType"] = field(Info::kInfoField_ReportedTrackType);
  j["startTime"] = info.GetStartTime();
  j["startRateNum"] = info.GetStartTimeFrameRateNumerator();
  j["startRateDen"] = info.GetStartTimeFrameRateDenominator();
  j["duration"] = info.GetDuration();
  j["durationRateNum"] = info.GetDurationFrameRateNumerator();
  j["durationRateDen"] = info.GetDurationFrameRateDenominator();
  j["clippedStart"] = info.GetReportedClippedStartTime();
  j["clippedDuration"] = info.GetReportedClippedDuration();
  j["partMapping"] = field(Info::kInfoField_ReportedPartMapping);
  j["markerType"] = field(Info::kInfoField_MarkerType);
  j["location"] = field(Info::kInfoField_Location);
  j["target"] = field(Info::kInfoField_Target);
  j["cuePointType"] = field(Info::kInfoField_CuePointType);
  // Starts as an explicit array so that a record without cue points dumps [] and not null.
  Json cues = Json::array();
  // On an array, a braced pair of strings is added as a two-element array, not as an object
  // member.
  for (const auto& cue : info.GetCuePointParamList()) cues.push_back({*cue.GetKeyPtr(), *cue.GetValuePtr()});
  j["cuePoints"] = cues;
  j["speaker"] = field(Info::kInfoField_Speaker);
  j["probability"] = field(Info::kInfoField_Probability);
  j["componentInstanceID"] = field(Info::kInfoField_ComponentMetadataInstanceID);
  Json list = Json::array();
  for (const auto& keyword : keywords) {
    const auto& tag = keyword.m_Extension.m_TagDescription;
    // Here each inner pair starts with a string, so the braces build an object. The unsigned cast
    // makes a negative color wrap modulo 2^32: -16772555 is written as 4278194741.
    list.push_back({{"name", keyword.m_Name},
                    {"payload", tag.m_Payload},
                    {"color", static_cast<std::uint32_t>(tag.m_ARGBColor)},
                    {"index", static_cast<std::uint32_t>(tag.m_Index)},
                    {"id", keyword.m_ID}});
  }
  j["keywords"] = list;
  return j;
}

TEST(CollectedRecordJSON, RecordsMatchTheReferenceAndDecodeKeywords) {
  const XMPKeywordData keyword("highlight", XMPKeywordExtension(XMPQELTagDescription("p\"ay", -16772555, 3)));
  // The reference record gets the original keyword, not a decoded one, so its name, tag values and
  // ID must survive encoding and decoding.
  const XMPCuePointParam encoded = KeywordCodec::Encode(keyword);
  std::vector<XMPCuePointParam> cues = {
      XMPCuePointParam("plain", "v,al\"ue\n"), encoded,
      XMPCuePointParam(std::string(KeywordCodec::kPrefix) + "broken", "not json")};
  // The first text needs both JSON escapes and CSV quotes; the second has a lone lead byte, which
  // JSON replaces.
  const Info info("Na,me \"1\"\n", "bad \xC3 utf", -5, 25, 1, INT64_MAX, 30000, 1001, "Chapter", "loc", "tgt",
                  "Event", cues, "spk", "0.5", "id-1", nullptr);

  // The encoded keyword decodes into "keywords"; the broken one does not;
  // both stay in "cuePoints" as they are.
  const Json reference = ReferenceRecord(-5, info, {keyword});
  std::string json;
  CollectedRecordJSON::AppendObject(json, -5, info);
  EXPECT_EQ(json, reference.dump(-1, ' ', false, Json::error_handler_t::replace));

  std::string withFile;
  CollectedRecordJSON::AppendObject(withFile, -5, info, "dir/a \"b\".xmp");
  // Built anew because a key added to a copy of the reference would land at the end, and "file"
  // must come first.
  Json fileFirst;
  fileFirst["file"] = "dir/a \"b\".xmp";
  for (auto it = reference.begin(); it != reference.end(); ++it) fileFirst[it.key()] = it.value();
  EXPECT_EQ(withFile, fileFirst.dump(-1, ' ', false, Json::error_handler_t::replace));

  // csv: the same values in Keys() order, texts raw, lists as JSON text.
  std::string row;
  CollectedRecordJSON::AppendCSVRow(row, -5, info, "x,y");
  std::string expected = "\"x,y\"";
  for (auto it = reference.begin(); it != reference.end(); ++it) {
    expected += ',';
    const Json& value = it.value();
    // Taking the string itself avoids JSON quotes and escapes, and leaves the ill-formed byte as
    // it is. Numbers dump as digits; lists become JSON text, which is then quoted as a cell if it
    // holds commas or quotes.
    CollectedRecordJSON::AppendCSVCell(
        expected, value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  EXPECT_EQ(row, expected);

  std::vector<std::string> keys;
  for (auto it = reference.begin(); it != reference.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(CollectedRecordJSON::Keys(), keys);
  keys.insert(keys.begin(), "file");
  EXPECT_EQ(CollectedRecordJSON::Keys(true), keys);
}

TEST(CollectedRecordJSON, CsvCellsQuoteOnlyWhenNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""}};
  for (const auto& [text, cell] : cases) {
    // The leading x shows that the cell is appended and earlier output is kept.
    std::string out = "x";
    CollectedRecordJSON::AppendCSVCell(out, text);
    EXPECT_EQ(out, "x" + cell);
  }
}

}  // namespace
}  // namespace qelchrono
