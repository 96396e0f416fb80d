// Values up to 64 bytes are checked for characters that need a reference in
// overlapping blocks; one with such characters has them found from those
// blocks' masks. Every length around the block sizes, with the characters at
// the edges, in the middle, side by side and everywhere, in element text and
// in an attribute, must come out as the plain per-character escape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xmptoolkit/XMP.h>

namespace {

class XMPSerializeReferencesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

std::string Escape(const std::string& value, bool attribute) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\n': out += attribute ? "&#xA;" : "\n"; break;
      case '\t': out += attribute ? "&#x9;" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

// The text between `from` and the next `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return "<missing " + from + ">";
  const size_t begin = at + from.size();
  return text.substr(begin, text.find(to, begin) - begin);
}

TEST_F(XMPSerializeReferencesTest, ShortValuesWithReferencesMatchThePlainEscape) {
  std::vector<std::string> values;
  for (char special : std::string("&<>\r\"\t\n")) {
    for (size_t n = 1; n <= 70; ++n) {
      for (int pattern = 0; pattern < 5; ++pattern) {
        std::string value;
        for (size_t i = 0; i < n; ++i) value += static_cast<char>('a' + i % 26);
        switch (pattern) {
          case 0: value[0] = special; break;
          case 1: value[n - 1] = special; break;
          case 2: value[n / 2] = special; if (n > 1) value[n / 2 - 1] = special; break;
          case 3: value.assign(n, special); break;
          case 4: for (size_t i = 0; i < n; i += 3) value[i] = special; break;
        }
        values.push_back(value);
      }
    }
  }
  SXMPMeta meta;
  for (size_t i = 0; i < values.size(); ++i) {
    meta.SetProperty(kXMP_NS_DC, ("t" + std::to_string(i)).c_str(), values[i].c_str());
    meta.SetProperty(kXMP_NS_DC, ("u" + std::to_string(i)).c_str(), values[i].c_str(), kXMP_PropValueIsURI);
  }
  for (XMP_OptionBits options : {XMP_OptionBits(0), kXMP_OmitAllFormatting}) {
    std::string text;
    meta.SerializeToBuffer(&text, options);
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string name = "dc:t" + std::to_string(i);
      EXPECT_EQ(Between(text, "<" + name + ">", "</" + name + ">"), Escape(values[i], false)) << name;
      const std::string link = "dc:u" + std::to_string(i);
      EXPECT_EQ(Between(text, "<" + link + " rdf:resource=\"", "\"/>"), Escape(values[i], true)) << link;
    }
  }
}

}  // namespace
