/*
 * Checks how a marker record normalises its times, hands out its texts and behaves when copied.
 * Two helpers build the same marker through the constructor without frame rates and the one with
 * them, so a time rule can be tested on both. A third helper reads a text field into a string that
 * already has content. The remaining tests construct records directly or through these helpers and
 * cover field numbers, null identifiers, shared extensions and keyword editing.
 */
#include <qelchrono/XMPTemporalMetadataInfo.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using qelchrono::XMPCuePointParam;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPTemporalMetadataInfo;
using Info = qelchrono::XMPTemporalMetadataInfo;

namespace {

// Ticks in one second, the same number as XMPDocOpsTemporal::kTicksPerSecond, so that the cases
// can be written in whole seconds.
constexpr std::int64_t kSecond = 254016000000LL;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Uses the constructor that takes no frame rates. The identifier is a parameter so that a test can
// pass null for it.
Info ShortMarker(std::int64_t start, std::int64_t duration, const char* markerID = "id") {
  return Info("name", "comment", start, duration, "Chapter", "loc", "tgt", "Event", {}, "spk", "0.5", markerID,
              nullptr);
}

// The start rate 30000/1001 and the duration rate 25/1 share no number, so a getter that returned
// the wrong one would show up.
Info LongMarker(std::int64_t start, std::int64_t duration) {
  return Info("name", "comment", start, 30000, 1001, duration, 25, 1, "Chapter", "loc", "tgt", "Event", {}, "spk",
              "0.5", "id", nullptr);
}

// The output starts as "stale", so a call that left it untouched would not pass for one that wrote
// an empty text.
std::string Field(const Info& info, Info::_infoFieldEnum field) {
  std::string out = "stale";
  info.GetMarkerField(&out, field);
  return out;
}

}  // namespace

TEST(XMPTemporalMetadataInfo, NegativeDurationIsStoredReversed) {
  struct Case {
    std::int64_t start, duration, storedStart, storedDuration;
    const char* partMapping;
  };
  // A negative duration moves the start back by its size: 10 s with -4 s becomes start 6 s,
  // duration 4 s. A zero duration is not a reversal and leaves the part mapping empty. With
  // duration INT64_MIN both results need holding: the start would be INT64_MIN, and its negation
  // does not fit in int64. In the last case only the start leaves the range, so the duration stays
  // exactly 10.
  const Case cases[] = {
      {10 * kSecond, -4 * kSecond, 6 * kSecond, 4 * kSecond, "(debug:reversed)"},
      {10 * kSecond, 0, 10 * kSecond, 0, ""},
      {10 * kSecond, 4 * kSecond, 10 * kSecond, 4 * kSecond, ""},
      {kMax, kMax, kMax, kMax, ""},
      {0, -1, -1, 1, "(debug:reversed)"},
      // Results beyond int64 are held at -INT64_MAX / INT64_MAX.
      {0, kMin, -kMax, kMax, "(debug:reversed)"},
      {kMin + 5, -10, -kMax, 10, "(debug:reversed)"},
  };
  for (const Case& c : cases) {
    // Both constructors must store the same times, whatever frame rates come with them.
    for (const Info& info : {ShortMarker(c.start, c.duration), LongMarker(c.start, c.duration)}) {
      EXPECT_EQ(info.GetStartTime(), c.storedStart) << c.start << " " << c.duration;
      EXPECT_EQ(info.GetDuration(), c.storedDuration) << c.start << " " << c.duration;
      EXPECT_GE(info.GetDuration(), 0);
      EXPECT_EQ(Field(info, Info::kInfoField_ReportedPartMapping), c.partMapping);
    }
  }
}

TEST(XMPTemporalMetadataInfo, FrameRatesOfTheTwoConstructors) {
  // Even a reversed marker reports 0/0 here, which tells a reader that no rate was given; 1/1
  // would look like a real one.
  const Info shortForm = ShortMarker(kSecond, -kSecond);
  EXPECT_EQ(shortForm.GetStartTimeFrameRateNumerator(), 0);
  EXPECT_EQ(shortForm.GetStartTimeFrameRateDenominator(), 0);
  EXPECT_EQ(shortForm.GetDurationFrameRateNumerator(), 0);
  EXPECT_EQ(shortForm.GetDurationFrameRateDenominator(), 0);

  const Info reversed = LongMarker(kSecond, -kSecond);  // rates stay as passed
  EXPECT_EQ(reversed.GetStartTimeFrameRateNumerator(), 30000);
  EXPECT_EQ(reversed.GetStartTimeFrameRateDenominator(), 1001);
  EXPECT_EQ(reversed.GetDurationFrameRateNumerator(), 25);
  EXPECT_EQ(reversed.GetDurationFrameRateDenominator(), 1);

  EXPECT_EQ(reversed.GetInfoForm(), Info::kInfoForm_Marker);
  // The clipped times start at 0 and are not filled from the start and duration passed in.
  EXPECT_EQ(reversed.GetReportedClippedStartTime(), 0);
  EXPECT_EQ(reversed.GetReportedClippedDuration(), 0);
  EXPECT_TRUE(reversed.GetKeywords().empty());
}

TEST(XMPTemporalMetadataInfo, FieldSelection) {
  // Each text differs from the others, so a field number that returned its neighbour's text would
  // fail.
  const Info info("N", "C", 0, 0, "T", "L", "G", "P", {}, "S", "0.9", "marker-id", nullptr);
  struct Case {
    int field;
    const char* expected;
  };
  // Plain numbers instead of enum names pin the numbering itself. Fields 3 to 6 and 13 exist but
  // are empty in a new marker that was not reversed.
  const Case cases[] = {{1, "N"},  {2, "C"},  {3, ""},  {4, ""},   {5, ""},   {6, ""},           {7, "T"},
                        {8, "L"},  {9, "G"},  {10, "P"}, {11, "S"}, {12, "0.9"}, {13, ""}, {14, "marker-id"}};
  for (const Case& c : cases) {
    const auto field = static_cast<Info::_infoFieldEnum>(c.field);
    EXPECT_EQ(Field(info, field), c.expected) << c.field;
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(info.GetMarkerFieldPtr(field), nullptr);
    EXPECT_EQ(*info.GetMarkerFieldPtr(field), c.expected);
  }
  // Numbers just outside 1 to 14 give an empty text in one form and null in the other, so callers
  // of the pointer form must check before they dereference.
  for (int outside : {0, 15, -1}) {
    const auto field = static_cast<Info::_infoFieldEnum>(outside);
    EXPECT_EQ(Field(info, field), "") << outside;
    EXPECT_EQ(info.GetMarkerFieldPtr(field), nullptr) << outside;
  }
  // The pointer form points at the field itself.
  EXPECT_EQ(info.GetMarkerFieldPtr(Info::kInfoField_Name), info.GetMarkerFieldPtr(Info::kInfoField_Name));
}

TEST(XMPTemporalMetadataInfo, NullMarkerIDLeavesTheIdentifierEmpty) {
  const Info info = ShortMarker(0, 0, nullptr);
  EXPECT_EQ(Field(info, Info::kInfoField_MarkerID), "");
}

TEST(XMPTemporalMetadataInfo, CopiesShareTheExtensionAndKeepKeywordIdentifiers) {
  auto extension = std::make_shared<int>(42);
  std::vector<XMPCuePointParam> cuePoints = {XMPCuePointParam("a", "1"), XMPCuePointParam("b", "2")};
  Info original("n", "c", 0, 0, "", "", "", "", cuePoints, "", "", "id", extension);
  // One reference is the local variable, the other the record's.
  EXPECT_EQ(extension.use_count(), 2);
  cuePoints[0] = XMPCuePointParam("changed", "x");  // the record keeps its own copy
  EXPECT_EQ(*original.GetCuePointParamList()[0].GetKeyPtr(), "a");

  original.AddKeyword(XMPKeywordData("k1", XMPKeywordExtension()));
  original.AddKeyword(XMPKeywordData("k2", XMPKeywordExtension()));

  const Info copy = original;
  // The copy adds a third reference to the same object instead of duplicating the int.
  EXPECT_EQ(extension.use_count(), 3);
  EXPECT_EQ(copy.GetExtension().get(), extension.get());
  ASSERT_EQ(copy.GetKeywords().size(), 2u);
  // The identifier is compared with the original's because the test never set one; copying has to
  // carry it over, not make a new one.
  EXPECT_EQ(copy.GetKeywords()[0].m_ID, original.GetKeywords()[0].m_ID);
  EXPECT_EQ(copy.GetKeywords()[1], original.GetKeywords()[1]);
  EXPECT_EQ(copy.GetCuePointParamList(), original.GetCuePointParamList());
}

TEST(XMPTemporalMetadataInfo, KeywordListEditing) {
  Info info = ShortMarker(0, 0);
  info.AddKeyword(XMPKeywordData("first", XMPKeywordExtension()));
  info.AddKeyword(XMPKeywordData("second", XMPKeywordExtension()));
  ASSERT_EQ(info.GetKeywords().size(), 2u);
  EXPECT_EQ(info.GetKeywords()[1].m_Name, "second");
  // The iterators give write access to the stored keywords, so the change is visible through
  // GetKeywords() without adding them again.
  for (auto it = info.KeywordListIteratorBegin(); it != info.KeywordListIteratorEnd(); ++it) it->m_Name += "!";
  EXPECT_EQ(info.GetKeywords()[0].m_Name, "first!");
  info.ClearKeywords();
  EXPECT_TRUE(info.GetKeywords().empty());
}
