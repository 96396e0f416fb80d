// Parsing nodes with many children: the duplicate-name checks keep working
// once a node is wide enough for its children's names to be indexed.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

namespace {

// Names run from 0 to kWide - 1. The cases below repeat or read numbers up to 99, so a smaller
// value would turn some of them into names that occur once or not at all.
constexpr int kWide = 100;  // well past the point where names are indexed

// Ends inside the start tag of the description, so that a case can add attributes before it writes
// the ">" or "/>" itself.
const std::string kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
// Does not close the description; each body brings its own end tag or closes it in place.
const std::string kTail = "</rdf:RDF></x:xmpmeta>";

// Each attribute starts with a space, so the result can follow a tag name or other attributes
// directly: " dc:p0=\"v\" dc:p1=\"v\"" and so on.
std::string Attributes(const char* stem) {
  std::string s;
  for (int i = 0; i < kWide; ++i) s += " dc:" + std::string(stem) + std::to_string(i) + "=\"v\"";
  return s;
}
// Makes the same names as Attributes for the same stem, so that the two notations can collide on
// one node.
std::string Elements(const char* stem) {
  std::string s;
  for (int i = 0; i < kWide; ++i) {
    const std::string name = "dc:" + std::string(stem) + std::to_string(i);
    s += "<" + name + ">v</" + name + ">";
  }
  return s;
}

class XMPWideNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

TEST_F(XMPWideNodeTest, DuplicateAfterManySiblingsIsRefused) {
  // Each packet puts one name a second time after at least kWide siblings, on a different route
  // into the tree: attributes, elements, a second description with the same rdf:about, struct
  // fields, and rdf:value with 100 qualifiers between its two uses.
  const struct {
    const char* what;
    std::string packet;
  } cases[] = {
      {"element after many attribute properties", kHead + Attributes("p") + "><dc:p70>x</dc:p70></rdf:Description>" + kTail},
      {"property repeated in a second description",
       kHead + Attributes("p") + "/><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                 "<dc:p99>x</dc:p99></rdf:Description>" + kTail},
      {"element properties", kHead + ">" + Elements("p") + "<dc:p40>x</dc:p40></rdf:Description>" + kTail},
      {"field of a parseType Resource struct",
       kHead + "><dc:s rdf:parseType=\"Resource\">" + Elements("f") + "<dc:f3>x</dc:f3></dc:s></rdf:Description>" + kTail},
      {"field element after many node element attributes",
       kHead + "><dc:s><rdf:Description" + Attributes("f") + "><dc:f60>x</dc:f60></rdf:Description></dc:s></rdf:Description>" +
           kTail},
      {"qualifier field after rdf:value",
       kHead + "><dc:q rdf:parseType=\"Resource\"><rdf:value>v</rdf:value>" + Elements("z") +
           "<rdf:value>w</rdf:value></dc:q></rdf:Description>" + kTail},
  };
  for (const auto& c : cases) {
    SXMPMeta meta;
    // Set before the parse, to show below that a refused packet leaves the tree as it was.
    meta.SetProperty(kXMP_NS_DC, "format", "kept");
    try {
      meta.ParseFromBuffer(c.packet.data(), static_cast<XMP_StringLen>(c.packet.size()));
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const XMP_Error& e) {
      EXPECT_EQ(e.GetID(), kXMPErr_BadXMP) << c.what << ": " << e.GetErrMsg();
      // The ID is shared with other faults in the XMP, so the message has to confirm that the
      // duplicate was the reason.
      EXPECT_NE(std::string(e.GetErrMsg()).find("Duplicate"), std::string::npos) << c.what << ": " << e.GetErrMsg();
    }
    std::string value;
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "format", &value, nullptr)) << c.what;
    EXPECT_EQ(value, "kept") << c.what;
  }
}

// Many wide structs with the same field names, one after another and nested:
// what is known about one node's children must not leak into another's.
TEST_F(XMPWideNodeTest, WideSiblingsWithEqualFieldNamesParse) {
  constexpr int kStructs = 40;
  std::string body = ">";
  for (int s = 0; s < kStructs; ++s) {
    // The inner struct repeats the names f0 to f99 while its parent is still open and already has
    // 100 fields. Names looked up in the wrong node would be reported as duplicates here.
    body += "<dc:s" + std::to_string(s) + " rdf:parseType=\"Resource\">" + Elements("f") +
            "<dc:inner rdf:parseType=\"Resource\">" + Elements("f") + "</dc:inner></dc:s" + std::to_string(s) + ">";
  }
  body += "<dc:list><rdf:Seq>";
  // The same field names once more, this time written as attributes of a node element inside array
  // items.
  for (int i = 0; i < 3; ++i) body += "<rdf:li><rdf:Description" + Attributes("f") + "/></rdf:li>";
  body += "</rdf:Seq></dc:list></rdf:Description>";
  const std::string packet = kHead + body + kTail;

  // The constructor parses the packet. A false duplicate would throw, and the uncaught error fails
  // the test.
  SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  std::string value;
  for (int s = 0; s < kStructs; ++s) {
    const std::string name = "s" + std::to_string(s);
    // Reads the last field of the outer struct and, next, the first field of the inner one, so
    // both ends of a wide node are looked up.
    EXPECT_TRUE(meta.GetStructField(kXMP_NS_DC, name.c_str(), kXMP_NS_DC, "f99", &value, nullptr)) << name;
    EXPECT_TRUE(meta.GetStructField(kXMP_NS_DC, (name + "/dc:inner").c_str(), kXMP_NS_DC, "f0", &value, nullptr))
        << name;
  }
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "list"), 3);
  // Indexes start at 1, so this is the last of the three items.
  EXPECT_TRUE(meta.GetStructField(kXMP_NS_DC, "list[3]", kXMP_NS_DC, "f50", &value, nullptr));
}

}  // namespace
