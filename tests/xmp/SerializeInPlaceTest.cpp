// Serializing writes into the caller's string in place: whatever the string
// held before (longer, shorter, with spare capacity) the result is exactly
// the document.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

namespace {

class XMPSerializeInPlaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

TEST_F(XMPSerializeInPlaceTest, ReusedStringHoldsExactlyTheDocument) {
  SXMPMeta meta;
  // Values long enough that the output passes several growth steps.
  for (int i = 0; i < 300; ++i) {
    meta.SetProperty(kXMP_NS_DC, ("p" + std::to_string(i)).c_str(), std::string(1000, 'a' + i % 26).c_str());
  }
  std::string fresh;
  meta.SerializeToBuffer(&fresh, kXMP_OmitPacketWrapper);
  ASSERT_GT(fresh.size(), size_t(300000));

  std::string longer(2 * fresh.size(), 'z');
  std::string shorter = "stale";
  std::string roomy;
  roomy.reserve(4 * fresh.size());
  roomy = "stale";
  for (std::string* reused : {&longer, &shorter, &roomy}) {
    meta.SerializeToBuffer(reused, kXMP_OmitPacketWrapper);
    EXPECT_EQ(*reused, fresh);
  }
  // A string with room enough keeps its storage.
  const char* storage = roomy.data();
  meta.SerializeToBuffer(&roomy, 0, 4000);
  EXPECT_EQ(roomy.data(), storage);
  EXPECT_EQ(roomy.compare(roomy.size() - 19, 19, "<?xpacket end=\"w\"?>"), 0);
}

// A new string is first given room for the size the tree expects (from the
// packet it was parsed from, then from its last output): whether the output
// stays within that room or outgrows it, it holds the document the call
// without the room writes.
TEST_F(XMPSerializeInPlaceTest, NewStringsSizedFromTheTreeHoldTheSameDocument) {
  // Fields as attributes: written one element per line, more than twice the packet.
  std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  for (int i = 0; i < 2000; ++i) packet += " dc:p" + std::to_string(i) + "=\"v\"";
  packet += "/></rdf:RDF></x:xmpmeta>";
  SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  const auto withoutRoom = [&meta] {
    std::string out;
    WXMP_Result r{};
    WXMPMeta_SerializeIntoString_1(meta.GetInternalRef(), &out, &xmptk_client::ResizeClientString<std::string>, 0, 0,
                                   "", "", 0, &r);
    EXPECT_EQ(r.errMessage, nullptr);
    return out;
  };
  std::string fresh;
  meta.SerializeToBuffer(&fresh);
  EXPECT_GT(fresh.size(), 2 * packet.size());
  EXPECT_EQ(fresh, withoutRoom());
  // Grown well past its last output after that.
  for (int i = 0; i < 300; ++i) {
    meta.SetProperty(kXMP_NS_DC, ("q" + std::to_string(i)).c_str(), std::string(500, 'a' + i % 26).c_str());
  }
  std::string again;
  meta.SerializeToBuffer(&again, kXMP_OmitAllFormatting);
  EXPECT_EQ(again.substr(again.size() - 19), "<?xpacket end=\"w\"?>");
  std::string reused = "stale";
  meta.SerializeToBuffer(&reused, kXMP_OmitAllFormatting);
  EXPECT_EQ(again, reused);
  meta.SerializeToBuffer(&again);
  EXPECT_EQ(again, withoutRoom());
}

// Values are escaped in chunks with room made for each: a long value that
// is mostly references (in element text, in an attribute and as a URI)
// reads back whole.
TEST_F(XMPSerializeInPlaceTest, LongValuesFullOfReferencesReadBack) {
  std::string value;
  for (int i = 0; i < 30000; ++i) value += (i % 7 == 0) ? "x" : "&<>\"\t\r\n";
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "text", value.c_str());
  meta.SetProperty(kXMP_NS_DC, "link", value.c_str(), kXMP_PropValueIsURI);
  meta.SetProperty(kXMP_NS_DC, "lang", "v");
  meta.SetQualifier(kXMP_NS_DC, "lang", kXMP_NS_XML, "lang", ("x-" + std::string(20000, 'q')).c_str());
  for (XMP_OptionBits options : {XMP_OptionBits(0), kXMP_OmitAllFormatting}) {
    std::string packet = "stale";
    meta.SerializeToBuffer(&packet, options);
    SXMPMeta back(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
    std::string read;
    ASSERT_TRUE(back.GetProperty(kXMP_NS_DC, "text", &read, nullptr));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(back.GetProperty(kXMP_NS_DC, "link", &read, nullptr));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(back.GetQualifier(kXMP_NS_DC, "lang", kXMP_NS_XML, "lang", &read, nullptr));
    EXPECT_EQ(read.size(), 20002u);
  }
}

}  // namespace
