// Hostile packets are refused with their own error, and the object being
// parsed into keeps what it held.

#include <gtest/gtest.h>

#include <string>

#include "HostilePackets.h"
#include "XMPTestSupport.h"

namespace {

TEST(HostilePackets, EachGivesItsErrorAndLeavesTheObjectAsItWas) {
  for (const auto& packet : qelchrono_test_support::HostilePackets()) {
    SCOPED_TRACE(packet.name);
    SXMPMeta meta;
    meta.SetProperty(kXMP_NS_XMP, "Label", "before");
    try {
      meta.ParseFromBuffer(packet.bytes.data(), static_cast<XMP_StringLen>(packet.bytes.size()));
      ADD_FAILURE() << "parsed without error";
    } catch (const XMP_Error& e) {
      EXPECT_EQ(e.GetID(), packet.error) << e.GetErrMsg();
      EXPECT_NE(std::string(e.GetErrMsg()).find("line "), std::string::npos) << e.GetErrMsg();
    }
    std::string label;
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_XMP, "Label", &label, nullptr));
    EXPECT_EQ(label, "before");
    EXPECT_EQ(xmptest::Flatten(meta).size(), 2u);  // the schema node and the label
  }
}

}  // namespace
