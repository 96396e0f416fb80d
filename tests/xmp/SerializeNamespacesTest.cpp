// The rdf:Description of a schema declares every namespace its subtree uses,
// in one fixed order, however far into the subtree a namespace first shows
// up: the serializer takes the declarations from the first nodes and must
// notice when a later node needs one more. With and without formatting, the
// packet reads back as the same tree.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

#include "XMPTestSupport.h"

namespace {

constexpr const char* kNS_Early = "http://example.com/ns/early/";
constexpr const char* kNS_Late = "http://example.com/ns/late/";
constexpr const char* kNS_Qual = "http://example.com/ns/qual/";

class XMPSerializeNamespacesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SXMPMeta::Initialize();
    SXMPMeta::RegisterNamespace(kNS_Early, "early", nullptr);
    SXMPMeta::RegisterNamespace(kNS_Late, "late", nullptr);
    SXMPMeta::RegisterNamespace(kNS_Qual, "qual", nullptr);
  }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

// A dc schema whose first property is an array of `items` unqualified items,
// followed by a struct with fields in two other namespaces, one of them
// qualified in a third.
SXMPMeta Build(int items) {
  SXMPMeta meta;
  for (int i = 0; i < items; ++i) {
    meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropValueIsArray, ("keyword " + std::to_string(i)).c_str());
  }
  meta.SetStructField(kXMP_NS_DC, "zinfo", kNS_Early, "a", "1");
  meta.SetStructField(kXMP_NS_DC, "zinfo", kNS_Late, "b", "2");
  meta.SetQualifier(kXMP_NS_DC, "dc:zinfo/early:a", kNS_Qual, "note", "n");
  return meta;
}

// The start tag of the first rdf:Description.
std::string DescriptionTag(const std::string& packet) {
  const size_t start = packet.find("<rdf:Description");
  return packet.substr(start, packet.find('>', start) - start + 1);
}

TEST_F(XMPSerializeNamespacesTest, LateNamespacesAreDeclaredInTheSameOrder) {
  // The walk that orders the declarations takes the last field first and a
  // node's qualifiers after its children.
  const std::string expected =
      "<rdf:Description rdf:about=\"\"\n    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:late=\"http://example.com/ns/late/\"\n    xmlns:early=\"http://example.com/ns/early/\"\n"
      "    xmlns:qual=\"http://example.com/ns/qual/\">";
  for (int items : {0, 3, 20000}) {
    SCOPED_TRACE(items);
    const SXMPMeta meta = Build(items);
    for (XMP_OptionBits options : {XMP_OptionBits(0), kXMP_OmitAllFormatting}) {
      std::string packet;
      meta.SerializeToBuffer(&packet, options | kXMP_OmitPacketWrapper);
      if (options == 0) {
        EXPECT_EQ(DescriptionTag(packet), expected);
      } else {  // without formatting, attributes are still apart
        EXPECT_NE(packet.find("rdf:about=\"\" xmlns:dc=\""), std::string::npos);
      }
      SXMPMeta back(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
      EXPECT_EQ(xmptest::Flatten(back), xmptest::Flatten(meta));
      if (items == 20000) {
        // Nothing of the document is lost or repeated around the moved part.
        EXPECT_EQ(packet.find("keyword 19999"), packet.rfind("keyword 19999"));
        EXPECT_NE(packet.find("<rdf:li>keyword 0</rdf:li>"), std::string::npos);
      }
    }
  }
}

}  // namespace
