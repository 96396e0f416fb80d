// Namespaces first seen in parsed packets: prefixes for URIs that compete for
// one prefix, and the lifetime of such namespaces (kept while a tree, a copy
// of it or an iterator over it holds them; gone afterwards unless a caller
// asked for them).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <xmptoolkit/XMP.h>

#include "XMPTestSupport.h"

namespace {

const char* const kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
const char* const kTail = "</rdf:RDF></x:xmpmeta>";

// One description per URI, each declaring it under the same prefix.
std::string Redeclarations(const std::string& prefix, const std::string& uriStem, int count) {
  std::string packet = kHead;
  for (int i = 0; i < count; ++i) {
    packet += "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + uriStem + std::to_string(i) + "\" " +
              prefix + ":v=\"" + std::to_string(i) + "\"/>";
  }
  return packet + kTail;
}

std::string OneProperty(const std::string& prefix, const std::string& uri) {
  return std::string(kHead) + "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + uri + "\"><" + prefix +
         ":v>x</" + prefix + ":v></rdf:Description>" + kTail;
}

// The prefix a caller registering a fresh URI under `prefix` gets.
std::string PrefixGivenTo(const std::string& uri, const std::string& prefix) {
  std::string actual;
  SXMPMeta::RegisterNamespace(uri.c_str(), prefix.c_str(), &actual);
  return actual;
}

class XMPNamespaceRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

TEST_F(XMPNamespaceRegistryTest, ManyURIsUnderOnePrefixGetDistinctPrefixesAndRoundTrip) {
  constexpr int kCount = 20000;
  const std::string packet = Redeclarations("p", "urn:redeclared:", kCount);
  SXMPMeta meta(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
  std::set<std::string> prefixes;
  for (int i = 0; i < kCount; i += 997) {
    const std::string uri = "urn:redeclared:" + std::to_string(i);
    std::string value;
    ASSERT_TRUE(meta.GetProperty(uri.c_str(), "v", &value, nullptr)) << uri;
    EXPECT_EQ(value, std::to_string(i));
    std::string prefix;
    ASSERT_TRUE(SXMPMeta::GetNamespacePrefix(uri.c_str(), &prefix));
    EXPECT_TRUE(prefixes.insert(prefix).second) << prefix;
  }
  EXPECT_EQ(xmptest::Flatten(meta, "", "", kXMP_IterJustLeafNodes).size(), size_t(kCount));

  std::string text;
  meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  SXMPMeta again(text.c_str(), static_cast<XMP_StringLen>(text.size()));
  EXPECT_EQ(xmptest::Flatten(again), xmptest::Flatten(meta));
}

TEST_F(XMPNamespaceRegistryTest, ParsedNamespaceLivesAsLongAsATreeHoldsIt) {
  const std::string packet = OneProperty("lifeA", "urn:life:a");
  // While a tree holds urn:life:a, its prefix is taken.
  {
    SXMPMeta meta(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
    EXPECT_EQ(PrefixGivenTo("urn:life:other1", "lifeA"), "lifeA_1_");
  }
  // Gone with the tree: the prefix is free again.
  EXPECT_EQ(PrefixGivenTo("urn:life:other2", "lifeA"), "lifeA");

  // A copy, a duplicated subtree and an iterator keep the namespace after
  // the tree they came from is gone.
  const std::string packetB = OneProperty("lifeB", "urn:life:b");
  SXMPMeta* original = new SXMPMeta(packetB.c_str(), static_cast<XMP_StringLen>(packetB.size()));
  SXMPMeta clone = original->Clone();
  SXMPMeta duplicate;
  SXMPUtils::DuplicateSubtree(*original, &duplicate, "*", "*");
  SXMPIterator* iterator = new SXMPIterator(*original);
  delete original;
  std::string text;
  clone.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  EXPECT_NE(text.find("xmlns:lifeB=\"urn:life:b\""), std::string::npos) << text;
  duplicate.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  EXPECT_NE(text.find("<lifeB:v>x</lifeB:v>"), std::string::npos) << text;
  std::string ns, path;
  ASSERT_TRUE(iterator->Next(&ns, &path));
  EXPECT_EQ(ns, "urn:life:b");
  delete iterator;
}

// The same for names first seen in a packet within a registered namespace:
// the copies hold them after the parsed tree is gone, and packet after
// packet of names nobody asks for leave nothing behind.
TEST_F(XMPNamespaceRegistryTest, ParsedNamesOfRegisteredNamespacesLiveAsLongAsATreeHoldsThem) {
  {
    // Names past the registry's budget of permanent names (65,536) are the
    // ones trees pin: first use it up.
    std::string many = std::string(kHead) +
                       "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">";
    for (int i = 0; i < 70000; ++i) many += "<xmpDM:budget" + std::to_string(i) + "/>";
    many += std::string("</rdf:Description>") + kTail;
    SXMPMeta spent(many.c_str(), static_cast<XMP_StringLen>(many.size()));
  }
  const std::string packet = std::string(kHead) +
                             "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
                             "<xmpDM:nameOnlyThisPacketHas>x</xmpDM:nameOnlyThisPacketHas></rdf:Description>" +
                             kTail;
  SXMPMeta* original = new SXMPMeta(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
  SXMPMeta clone = original->Clone();
  SXMPMeta duplicate;
  SXMPUtils::DuplicateSubtree(*original, &duplicate, "*", "*");
  SXMPIterator* iterator = new SXMPIterator(*original, kXMP_NS_DM, kXMP_IterJustLeafNodes);
  delete original;
  for (int i = 0; i < 50; ++i) {  // other packets, other names, in the freed memory
    const std::string other = std::string(kHead) +
                              "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
                              "<xmpDM:other" + std::to_string(i) + ">y</xmpDM:other" + std::to_string(i) +
                              "></rdf:Description>" + kTail;
    SXMPMeta passing(other.c_str(), static_cast<XMP_StringLen>(other.size()));
  }
  std::string text;
  clone.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  EXPECT_NE(text.find("<xmpDM:nameOnlyThisPacketHas>x</xmpDM:nameOnlyThisPacketHas>"), std::string::npos) << text;
  duplicate.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  EXPECT_NE(text.find("<xmpDM:nameOnlyThisPacketHas>x</xmpDM:nameOnlyThisPacketHas>"), std::string::npos) << text;
  std::string ns, path;
  ASSERT_TRUE(iterator->Next(&ns, &path));
  EXPECT_EQ(path, "xmpDM:nameOnlyThisPacketHas");
  delete iterator;
  // A name a caller asks for by path is the same name in a tree parsed later.
  std::string value;
  EXPECT_TRUE(clone.GetProperty(kXMP_NS_DM, "nameOnlyThisPacketHas", &value, nullptr));
  SXMPMeta again(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
  EXPECT_TRUE(again.GetProperty(kXMP_NS_DM, "nameOnlyThisPacketHas", &value, nullptr));
  EXPECT_EQ(value, "x");
}

TEST_F(XMPNamespaceRegistryTest, NamespaceACallerAskedForStaysRegistered) {
  const std::string packet = OneProperty("askedC", "urn:asked:c");
  {
    SXMPMeta meta(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
    std::string prefix;
    ASSERT_TRUE(SXMPMeta::GetNamespacePrefix("urn:asked:c", &prefix));
    EXPECT_EQ(prefix, "askedC");
  }
  std::string prefix;
  EXPECT_TRUE(SXMPMeta::GetNamespacePrefix("urn:asked:c", &prefix));
  EXPECT_EQ(PrefixGivenTo("urn:asked:other", "askedC"), "askedC_1_");
}

TEST_F(XMPNamespaceRegistryTest, FailedParseReleasesWhatItRegistered) {
  // The packet declares a new URI, then fails: the tree is unchanged and the
  // namespace is not left behind.
  const std::string bad = std::string(kHead) +
                          "<rdf:Description rdf:about=\"\" xmlns:failD=\"urn:fail:d\" failD:v=\"1\"><failD:v>2</failD:v>"
                          "</rdf:Description>" + kTail;
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "format", "kept");
  EXPECT_THROW(meta.ParseFromBuffer(bad.c_str(), static_cast<XMP_StringLen>(bad.size())), XMP_Error);
  std::string value;
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "format", &value, nullptr));
  EXPECT_EQ(PrefixGivenTo("urn:fail:other", "failD"), "failD");
}

TEST_F(XMPNamespaceRegistryTest, AttributesOutsideTheRDFTakeNoPrefix) {
  // The wrapper's attribute is in a namespace the tree never holds: its
  // prefix stays free for the property namespace that uses it, whichever
  // XML reading takes the packet (a comment sends it to expat).
  for (const std::string comment : {"", "<!-- read by expat -->"}) {
    const std::string tag = std::to_string(comment.size());
    const std::string wrapper = "urn:wrapper:" + tag, property = "urn:property:" + tag, prefix = "wrp" + tag;
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:" + prefix + "=\"" + wrapper + "\" " +
                               prefix + ":note=\"n\">" + comment +
                               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                               "<rdf:Description rdf:about=\"\" xmlns:" +
                               prefix + "=\"" + property + "\" " + prefix + ":v=\"x\"/>" + kTail;
    SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    std::string actual;
    ASSERT_TRUE(SXMPMeta::GetNamespacePrefix(property.c_str(), &actual)) << comment;
    EXPECT_EQ(actual, prefix) << comment;
    EXPECT_FALSE(SXMPMeta::GetNamespacePrefix(wrapper.c_str(), &actual)) << comment;
  }
}

}  // namespace
