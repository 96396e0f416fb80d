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

}  // namespace
