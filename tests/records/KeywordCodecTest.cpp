/*
 * Checks how a keyword travels inside a cue point parameter. Encode puts a fixed prefix and the
 * keyword's identifier into the key, and the remaining members as JSON into the value; Decode
 * reverses both. IsKeywordKey tells such parameters from ordinary ones by the prefix alone.
 * TryDecode returns no value where Decode would throw.
 */
#include <qelchrono/XMPCuePointParam.h>
#include <qelchrono/XMPKeywordData.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <qelcore/Serialization.h>

#include "records/KeywordCodec.h"

using qelchrono::KeywordCodec;
using qelchrono::XMPCuePointParam;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPQELTagDescription;

namespace {

// The quotes and the euro sign make the JSON text need escaping and UTF-8, and the colour is
// negative as a signed value. Each call creates a new identifier, so a test has to keep one
// keyword and compare against that.
XMPKeywordData BlueKeyword() {
  return XMPKeywordData("Blue \"sky\"", XMPKeywordExtension(XMPQELTagDescription(
                                            "payload \xE2\x82\xAC", static_cast<std::int32_t>(0xFF112233u), 2)));
}

}  // namespace

TEST(KeywordPrefix, IsTheSixteenCharacterText) {
  EXPECT_EQ(qelchrono::kKeywordExtQELPrefixV1, "keywordExtQELv1_");
  EXPECT_EQ(qelchrono::kKeywordExtQELPrefixV1.size(), 16u);
  // The prefix alone is enough, even with no identifier behind it, and letter case counts.
  EXPECT_TRUE(KeywordCodec::IsKeywordKey("keywordExtQELv1_"));
  EXPECT_TRUE(KeywordCodec::IsKeywordKey("keywordExtQELv1_abc"));
  EXPECT_FALSE(KeywordCodec::IsKeywordKey("keywordExtQELv1"));  // one character short
  EXPECT_FALSE(KeywordCodec::IsKeywordKey("KeywordExtQELv1_abc"));
  EXPECT_FALSE(KeywordCodec::IsKeywordKey(""));
}

TEST(KeywordCodec, EncodesKeyAndJSONValue) {
  const XMPKeywordData keyword = BlueKeyword();
  const XMPCuePointParam param = KeywordCodec::Encode(keyword);
  EXPECT_EQ(*param.GetKeyPtr(), "keywordExtQELv1_" + keyword.m_ID);
  // 16 characters of prefix and 36 of identifier make a key of 52.
  EXPECT_EQ(param.GetKeyPtr()->size(), 16u + keyword.m_ID.size());
  // Colour and index are unsigned, zero-extended from their 32-bit pattern.
  EXPECT_EQ(*param.GetValuePtr(),
            "{\"color\":4279312947,\"index\":2,\"name\":\"Blue \\\"sky\\\"\",\"payload\":\"payload \xE2\x82\xAC\"}");
}

TEST(KeywordCodec, RoundTripsEveryMember) {
  const XMPKeywordData keyword = BlueKeyword();
  const XMPKeywordData decoded = KeywordCodec::Decode(KeywordCodec::Encode(keyword));
  EXPECT_EQ(decoded.m_Name, keyword.m_Name);
  EXPECT_EQ(decoded.m_Extension.m_TagDescription.m_Payload, "payload \xE2\x82\xAC");
  EXPECT_EQ(static_cast<std::uint32_t>(decoded.m_Extension.m_TagDescription.m_ARGBColor), 0xFF112233u);
  EXPECT_EQ(decoded.m_Extension.m_TagDescription.m_Index, 2);
  // The identifier is not in the JSON value; it is recovered from the key, after the prefix.
  EXPECT_EQ(decoded.m_ID, keyword.m_ID);
  EXPECT_EQ(decoded, keyword);

  // Negative indexes survive as their bit pattern too.
  XMPKeywordData negative = keyword;
  // As a 32-bit pattern -7 is 0xFFFFFFF9, so it is written as 4294967289 and read back as -7.
  negative.m_Extension.m_TagDescription.m_Index = -7;
  EXPECT_EQ(KeywordCodec::Decode(KeywordCodec::Encode(negative)), negative);
}

TEST(KeywordCodec, MissingMembersReadAsEmptyAndZero) {
  // Only the key has to carry information: an empty object still decodes, and the identifier is
  // what follows the prefix.
  const XMPKeywordData decoded = KeywordCodec::Decode(XMPCuePointParam("keywordExtQELv1_id-7", "{}"));
  EXPECT_EQ(decoded.m_Name, "");
  EXPECT_EQ(decoded.m_Extension, XMPKeywordExtension());
  EXPECT_EQ(decoded.m_ID, "id-7");
}

TEST(KeywordCodec, IntegerMembersKeepTheirLow32Bits) {
  // Signed and unsigned numbers are both accepted. 4294967298 is 2^32 + 2, so its low 32 bits give
  // 2, and -1 keeps all 32 bits set.
  const XMPKeywordData decoded = KeywordCodec::Decode(XMPCuePointParam(
      "keywordExtQELv1_x", "{\"color\":-1,\"index\":4294967298,\"name\":\"n\",\"payload\":\"\"}"));
  EXPECT_EQ(decoded.m_Extension.m_TagDescription.m_ARGBColor, -1);
  EXPECT_EQ(decoded.m_Extension.m_TagDescription.m_Index, 2);
}

TEST(KeywordCodec, UndecodableValuesAreDropped) {
  struct Case {
    const char* why;
    std::string key;
    std::string value;
  };
  // The values fail in two ways: some are not valid JSON, others parse but hold a root or member
  // of the wrong type. The 300 brackets go past the parser's limit of 256 levels. The last case
  // has a valid value, so only its key can be the reason for refusal.
  const Case cases[] = {
      {"not JSON", "keywordExtQELv1_a", "not json"},
      {"truncated JSON", "keywordExtQELv1_a", "{\"name\":\"x\""},
      {"empty value", "keywordExtQELv1_a", ""},
      {"root is an array", "keywordExtQELv1_a", "[\"name\"]"},
      {"root is a number", "keywordExtQELv1_a", "5"},
      {"colour as text", "keywordExtQELv1_a", "{\"color\":\"red\"}"},
      {"index as a real", "keywordExtQELv1_a", "{\"index\":1.5}"},
      {"name as a number", "keywordExtQELv1_a", "{\"name\":5}"},
      {"payload as null", "keywordExtQELv1_a", "{\"payload\":null}"},
      {"too deeply nested", "keywordExtQELv1_a", "{\"name\":" + std::string(300, '[')},
      {"prefix incomplete", "keywordExtQELv1", "{}"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(KeywordCodec::TryDecode(XMPCuePointParam(c.key, c.value)).has_value()) << c.why;
  }
  // The throwing form reports the two kinds of failure distinctly.
  EXPECT_THROW(KeywordCodec::Decode(XMPCuePointParam("keywordExtQELv1_a", "nope")),
               qelcore::serialization::JSONError);
  // The text parses, but the colour holds a string, so the cast to an integer fails instead of the
  // parser.
  EXPECT_THROW(KeywordCodec::Decode(XMPCuePointParam("keywordExtQELv1_a", "{\"color\":\"red\"}")),
               boost::bad_any_cast);
}

TEST(XMPKeywordData, IdentifierCopyRules) {
  const XMPKeywordData original = BlueKeyword();
  EXPECT_EQ(original.m_ID.size(), 36u);

  // Passing true copies the content under a new identifier. Passing false, like the ordinary copy
  // below, keeps the old one.
  const XMPKeywordData renewed(original, true);
  EXPECT_EQ(renewed.m_Name, original.m_Name);
  EXPECT_EQ(renewed.m_Extension, original.m_Extension);
  EXPECT_NE(renewed.m_ID, original.m_ID);

  EXPECT_EQ(XMPKeywordData(original, false), original);
  const XMPKeywordData copy = original;
  EXPECT_EQ(copy, original);

  // Equal content does not mean equal identifiers: two keywords built separately from the same
  // arguments differ.
  EXPECT_NE(XMPKeywordData("a", XMPKeywordExtension()).m_ID, XMPKeywordData("a", XMPKeywordExtension()).m_ID);
}

TEST(XMPCuePointParam, CopiesItsTexts) {
  std::string key = "k";
  const XMPCuePointParam param(key.c_str(), "v");
  // Changes the buffer that was passed in. The parameter must still return "k", so it cannot have
  // kept the pointer.
  key[0] = 'x';
  std::string out = "stale";
  param.GetKey(&out);
  EXPECT_EQ(out, "k");
  param.GetValue(&out);
  EXPECT_EQ(out, "v");
  param.GetKey(nullptr);  // no effect, no crash
  // Null texts are stored as empty strings, so GetKeyPtr can be dereferenced here. The pointer
  // leads into the temporary object and is used before that ends.
  EXPECT_EQ(*XMPCuePointParam(nullptr, nullptr).GetKeyPtr(), "");
}
