// The constructor that takes its texts as strings to move in gives the same
// record as the one that copies C strings, reversal included.

#include <qelchrono/XMPTemporalMetadataInfo.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qelchrono::XMPCuePointParam;
using qelchrono::XMPTemporalMetadataInfo;
// Shortens the class name for the enum constants and the casts to the field enum below.
typedef XMPTemporalMetadataInfo Info;

TEST(XMPTemporalMetadataInfoMove, MovedTextsGiveTheSameRecordAsCopiedOnes) {
  const std::shared_ptr<void> extension = std::make_shared<int>(7);
  // The second pass covers reversal: start 100 with duration -40 is held as start 60, duration 40
  // by both constructors.
  const std::int64_t durations[] = {40, -40};
  for (std::int64_t duration : durations) {
    // The comment text has 36 characters, more than common std::string implementations keep
    // inline, so moving it hands over a heap buffer.
    const Info copied("name", "a comment longer than a short string", 100, 25, 1, duration, 30, 1, "type", "loc",
                      "target", "cue", std::vector<XMPCuePointParam>{{"k", "v"}}, "speaker", "0.5", "id",
                      extension);
    // Wrapping each text in std::string selects the moving overload. The temporaries are used
    // once, so nothing below reads a moved-from string.
    const Info moved(std::string("name"), std::string("a comment longer than a short string"), 100, 25, 1,
                     duration, 30, 1, std::string("type"), std::string("loc"), std::string("target"),
                     std::string("cue"), std::vector<XMPCuePointParam>{{"k", "v"}}, std::string("speaker"),
                     std::string("0.5"), std::string("id"), extension);
    EXPECT_EQ(moved.GetInfoForm(), Info::kInfoForm_Marker);
    EXPECT_EQ(moved.GetStartTime(), copied.GetStartTime()) << duration;
    EXPECT_EQ(moved.GetDuration(), copied.GetDuration()) << duration;
    EXPECT_EQ(moved.GetStartTimeFrameRateNumerator(), 25);
    EXPECT_EQ(moved.GetDurationFrameRateNumerator(), 30);
    EXPECT_EQ(moved.GetCuePointParamList(), copied.GetCuePointParamList());
    // Compares pointers: both records must share the one object, not hold equal ints.
    EXPECT_EQ(moved.GetExtension(), extension);
    // Walks the whole field range, so the part mapping written on reversal is compared too.
    for (int field = Info::kInfoField_Name; field <= Info::kInfoField_MarkerID; ++field) {
      const auto selected = static_cast<Info::_infoFieldEnum>(field);
      EXPECT_EQ(*moved.GetMarkerFieldPtr(selected), *copied.GetMarkerFieldPtr(selected)) << field << " " << duration;
    }
  }
}

}  // namespace
