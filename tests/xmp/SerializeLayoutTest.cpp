// The serializer prepares the lines around an element once per name, for the
// depth and the array kind it first meets the name at. These tests write the
// same names at several depths and as arrays of several kinds, arrays nested
// deeper than the prepared rdf:li levels and indentation longer than the
// prepared run, and check that every line still carries its own depth.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

namespace {

class XMPSerializeLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }

  static std::string Packet(const std::string& properties) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:t=\"urn:t:\">" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
  }

  // The lines of the serialized properties, from the first property's line
  // to the end of the last one's.
  static std::string Body(const std::string& text, const std::string& first, const std::string& last) {
    const size_t from = text.rfind('\n', text.find(first)) + 1;
    const size_t to = text.find('\n', text.rfind(last)) + 1;
    return text.substr(from, to - from);
  }
};

// t:a is an array at depth 3 (Bag) and 4 (Seq); t:s a struct at depths 3 and
// 4; t:v a plain value at depths 3 and 5; rdf:li at five depths; then the
// forms that take the general way: qualifiers, an empty struct, xml:lang.
const char kMixed[] =
    "<t:a><rdf:Bag><rdf:li>1</rdf:li><rdf:li><rdf:Seq><rdf:li>2</rdf:li><rdf:li><rdf:Bag><rdf:li>3</rdf:li>"
    "</rdf:Bag></rdf:li></rdf:Seq></rdf:li></rdf:Bag></t:a>"
    "<t:s rdf:parseType=\"Resource\"><t:a><rdf:Seq><rdf:li>4</rdf:li></rdf:Seq></t:a>"
    "<t:s rdf:parseType=\"Resource\"><t:v>5</t:v></t:s></t:s>"
    "<t:v>6</t:v><t:e rdf:parseType=\"Resource\"/><t:l xml:lang=\"en\">text</t:l>"
    "<t:b><rdf:Alt><rdf:li xml:lang=\"x-default\">a &amp; b</rdf:li></rdf:Alt></t:b>"
    "<t:a2><rdf:Alt><rdf:li>7</rdf:li></rdf:Alt></t:a2><t:a2b><rdf:Seq/></t:a2b>";

// With the default indentation of one space per level.
const char kMixedLayout[] =
    "   <t:a>\n"
    "    <rdf:Bag>\n"
    "     <rdf:li>1</rdf:li>\n"
    "     <rdf:li>\n"
    "      <rdf:Seq>\n"
    "       <rdf:li>2</rdf:li>\n"
    "       <rdf:li>\n"
    "        <rdf:Bag>\n"
    "         <rdf:li>3</rdf:li>\n"
    "        </rdf:Bag>\n"
    "       </rdf:li>\n"
    "      </rdf:Seq>\n"
    "     </rdf:li>\n"
    "    </rdf:Bag>\n"
    "   </t:a>\n"
    "   <t:s rdf:parseType=\"Resource\">\n"
    "    <t:a>\n"
    "     <rdf:Seq>\n"
    "      <rdf:li>4</rdf:li>\n"
    "     </rdf:Seq>\n"
    "    </t:a>\n"
    "    <t:s rdf:parseType=\"Resource\">\n"
    "     <t:v>5</t:v>\n"
    "    </t:s>\n"
    "   </t:s>\n"
    "   <t:v>6</t:v>\n"
    "   <t:e rdf:parseType=\"Resource\"/>\n"
    "   <t:l xml:lang=\"en\">text</t:l>\n"
    "   <t:b>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li xml:lang=\"x-default\">a &amp; b</rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </t:b>\n"
    "   <t:a2>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li>7</rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </t:a2>\n"
    "   <t:a2b>\n"
    "    <rdf:Seq/>\n"
    "   </t:a2b>\n";

// kMixedLayout with each level written as `unit`, `base` more levels and
// `newline` at the ends of lines.
std::string Relaid(const std::string& layout, const std::string& unit, int base, const std::string& newline) {
  std::string out;
  size_t at = 0;
  while (at < layout.size()) {
    const size_t end = layout.find('\n', at);
    const size_t text = layout.find_first_not_of(' ', at);
    for (size_t level = 0; level < text - at + static_cast<size_t>(base); ++level) out += unit;
    out.append(layout, text, end - text);
    out += newline;
    at = end + 1;
  }
  return out;
}

TEST_F(XMPSerializeLayoutTest, NamesAtSeveralDepthsAndKindsKeepTheirOwnLines) {
  SXMPMeta meta;
  meta.ParseFromBuffer(Packet(kMixed).c_str(), kXMP_UseNullTermination);
  struct Case {
    const char* newline;
    const char* indent;
    XMP_Index base;
  } cases[] = {{"\n", " ", 0}, {"\r\n", "\t\t", 2}, {"\n", "   ", 1}};
  for (const Case& c : cases) {
    std::string text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper, 0, c.newline, c.indent, c.base);
    EXPECT_EQ(Body(text, "<t:a>", "</t:a2b>"), Relaid(kMixedLayout, c.indent, c.base, c.newline))
        << "indent \"" << c.indent << "\", base " << c.base;
  }
  // The same elements without formatting, one after another.
  std::string compact;
  meta.SerializeToBuffer(&compact, kXMP_OmitPacketWrapper | kXMP_OmitAllFormatting);
  std::string expected = kMixedLayout;
  std::string joined;
  for (size_t at = 0; at < expected.size();) {
    const size_t end = expected.find('\n', at);
    const size_t text = expected.find_first_not_of(' ', at);
    joined.append(expected, text, end - text);
    at = end + 1;
  }
  const size_t from = compact.find("<t:a>");
  const size_t to = compact.find("</t:a2b>") + std::string("</t:a2b>").size();
  EXPECT_EQ(compact.substr(from, to - from), joined);
}

TEST_F(XMPSerializeLayoutTest, DeeplyNestedArraysAreIndentedByDepth) {
  // 40 arrays in one another: rdf:li at 40 depths, and with 8 spaces a level
  // indentation of more than 256 bytes.
  const int depth = 40;
  std::string properties = "<t:n>";
  for (int i = 0; i < depth; ++i) properties += i + 1 < depth ? "<rdf:Seq><rdf:li>" : "<rdf:Seq><rdf:li>x</rdf:li>";
  for (int i = 0; i < depth; ++i) properties += i > 0 ? "</rdf:li></rdf:Seq>" : "</rdf:Seq>";
  properties += "</t:n>";
  SXMPMeta meta;
  meta.ParseFromBuffer(Packet(properties).c_str(), kXMP_UseNullTermination);

  for (const char* unit : {" ", "        "}) {
    auto line = [&](int level, const std::string& text) {
      std::string out;
      for (int i = 0; i < level; ++i) out += unit;
      return out + text + "\n";
    };
    std::string expected = line(3, "<t:n>");
    for (int k = 0; k < depth; ++k) {
      expected += line(4 + 2 * k, "<rdf:Seq>");
      expected += line(5 + 2 * k, k + 1 < depth ? "<rdf:li>" : "<rdf:li>x</rdf:li>");
    }
    for (int k = depth - 1; k >= 0; --k) {
      if (k + 1 < depth) expected += line(5 + 2 * k, "</rdf:li>");
      expected += line(4 + 2 * k, "</rdf:Seq>");
    }
    expected += line(3, "</t:n>");
    std::string text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper, 0, "\n", unit);
    EXPECT_EQ(Body(text, "<t:n>", "</t:n>"), expected) << "indent of " << std::string(unit).size();

    SXMPMeta back;
    back.ParseFromBuffer(text.c_str(), static_cast<XMP_StringLen>(text.size()));
    std::string again;
    back.SerializeToBuffer(&again, kXMP_OmitPacketWrapper, 0, "\n", unit);
    EXPECT_EQ(again, text);
  }
}

}  // namespace
