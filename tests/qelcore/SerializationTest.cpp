/*
 * Checks printing and parsing of JSON held in Variants, which are read back with boost::any_cast
 * and therefore must contain exactly the type asked for. Integers matter most here: both ends of
 * the 64-bit range have to pass through unchanged in each direction. Parsing reports failure by
 * throwing JSONError, while printing returns false and clears its output.
 */
#include <qelcore/Serialization.h>

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace js = qelcore::serialization;

TEST(JSON, PrintsObjectOfTextAndSigned64AndUnsigned64Members) {
  js::Object object;
  // Holds the three kinds of character that printing treats differently: the accented letter stays
  // as raw UTF-8, while the quotes and the newline are escaped.
  js::AddToObject(object, "name", std::string("Sc\xC3\xA8ne \"1\"\n"));
  js::AddToObject(object, "big", std::numeric_limits<std::uint64_t>::max());
  js::AddToObject(object, "low", std::numeric_limits<std::int64_t>::min());
  js::AddToObject(object, "color", static_cast<std::uint64_t>(0xFF112233u));
  std::string text;
  ASSERT_TRUE(js::GetJSONUTF8String(&text, js::Variant(object), 0));
  // Compact, members in name order.
  EXPECT_EQ(text,
            "{\"big\":18446744073709551615,\"color\":4279312947,\"low\":-9223372036854775808,"
            "\"name\":\"Sc\xC3\xA8ne \\\"1\\\"\\n\"}");
}

TEST(JSON, ParsedMembersKeepTheirTypes) {
  const js::Variant root = js::JSONParse(
      "{ \"name\": \"K\\u00e9y\", \"u\": 18446744073709551615, \"s\": -9223372036854775808,"
      "  \"list\": [1, true, null, 2.5], \"inner\": {\"x\": \"y\"} }");
  // A reference into root, not a copy, so root has to stay alive while object is used.
  const js::Object& object = boost::any_cast<const js::Object&>(root);
  EXPECT_EQ(boost::any_cast<std::string>(js::GetVariantInObject(object, "name")), "K\xC3\xA9y");
  EXPECT_EQ(boost::any_cast<std::uint64_t>(js::GetVariantInObject(object, "u")),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(boost::any_cast<std::int64_t>(js::GetVariantInObject(object, "s")),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(js::ObjectHasProperty(object, "list", 0));
  EXPECT_FALSE(js::ObjectHasProperty(object, "missing", 0));
  // An absent member comes back as an empty Variant rather than as an error. A JSON null is
  // different: it holds a js::Null, as the list below shows.
  EXPECT_TRUE(js::GetVariantInObject(object, "missing").empty());

  const js::Variant listValue = js::GetVariantInObject(object, "list");
  const js::Array& list = boost::any_cast<const js::Array&>(listValue);
  ASSERT_EQ(list.size(), 4u);
  // An integer without a minus sign is stored as uint64_t even when it is small, and a negative
  // one as int64_t. Casting this element to int would throw.
  EXPECT_EQ(boost::any_cast<std::uint64_t>(*list[0]), 1u);
  EXPECT_TRUE(boost::any_cast<bool>(*list[1]));
  EXPECT_EQ(list[2]->type(), typeid(js::Null));
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(*list[3]), 2.5);

  std::string printed;
  ASSERT_TRUE(js::GetJSONUTF8String(&printed, root, 0));
  EXPECT_EQ(printed,
            "{\"inner\":{\"x\":\"y\"},\"list\":[1,true,null,2.5],\"name\":\"K\xC3\xA9y\","
            "\"s\":-9223372036854775808,\"u\":18446744073709551615}");
}

TEST(JSON, TextThatIsNotJSONRaisesAClearError) {
  for (const char* text : {"", "not json", "{\"a\":", "{\"a\" 1}", "[1,2", "{} trailing", "{'a':1}"}) {
    try {
      js::JSONParse(text);
      // Reached only if parsing accepted the text. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "no error for: " << text;
    } catch (const js::JSONError& error) {
      EXPECT_NE(std::string(error.what()).find("parse error"), std::string::npos) << error.what();
    }
  }
}

TEST(JSON, NestingIsLimited) {
  // The limit is inclusive: 256 nested arrays still parse, and the 257th level is refused.
  const std::string deepest = std::string(js::kMaxJSONDepth, '[') + std::string(js::kMaxJSONDepth, ']');
  EXPECT_NO_THROW(js::JSONParse(deepest));

  const std::string tooDeep = std::string(js::kMaxJSONDepth + 1, '[') + std::string(js::kMaxJSONDepth + 1, ']');
  try {
    js::JSONParse(tooDeep);
    ADD_FAILURE() << "no error for too deep nesting";
  } catch (const js::JSONError& error) {
    EXPECT_NE(std::string(error.what()).find("nested deeper than 256"), std::string::npos) << error.what();
  }
  // Far too deep: must fail the same way, not exhaust the stack.
  EXPECT_THROW(js::JSONParse(std::string(1000000, '[')), js::JSONError);
}

TEST(JSON, PrintingRejectsTypesWithoutJSONForm) {
  js::Object object;
  js::AddToObject(object, "n", 5);  // int, not one of the 64-bit types
  // Starts non-empty to prove that a failed print clears the text instead of leaving old content
  // or a half-written object.
  std::string text = "stale";
  EXPECT_FALSE(js::GetJSONUTF8String(&text, js::Variant(object), 0));
  EXPECT_TRUE(text.empty());
}

TEST(JSON, AddToObjectReplacesAMemberOfTheSameName) {
  js::Object object;
  js::AddToObject(object, "a", std::string("first"));
  js::AddToObject(object, "a", std::string("second"));
  std::string text;
  ASSERT_TRUE(js::GetJSONUTF8String(&text, js::Variant(object), 0));
  EXPECT_EQ(text, "{\"a\":\"second\"}");
}
