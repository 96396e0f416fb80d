// The nested walk over hostile compositions: cycles, very deep chains and
// times at the ends of the int64 range.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;

void AddNested(XMPDocOpsTemporal& doc, const SXMPMeta& xmp, std::int64_t toStart = 0,
               std::int64_t toDuration = 20 * kTicks, std::int64_t fromStart = 0,
               std::int64_t fromDuration = 20 * kTicks) {
  doc.AddIngredientXMPTemporal(xmp, toStart, 1, 1, toDuration, 1, 1, fromStart, 1, 1, fromDuration, 1, 1, "", "",
                               nullptr, false, true);
}

TEST(NestedWalk, ACycleThroughThePantryFinishes) {
  // A holds B; B holds E; E holds B again, each time a second later on an
  // open-ended time line, so no stretch is ever clipped and no visit key
  // repeats; and A's own pantry lists A holding B. Both loops lead back onto
  // the current path, where the walk stops descending.
  const std::string body =
      "<xmpMM:InstanceID>xmp.iid:A</xmpMM:InstanceID>" + IngredientsText(IngredientItemText("xmp.iid:B")) +
      PantryText(PantryItemText("xmp.iid:A", IngredientItemText("xmp.iid:B", "", "time:1")) +
                 PantryItemText("xmp.iid:B", IngredientItemText("xmp.iid:E", "", "time:1") +
                                                 IngredientItemText("xmp.iid:A", "", "time:1")) +
                 PantryItemText("xmp.iid:E", IngredientItemText("xmp.iid:B", "", "time:1")));
  BoundDocument composed;
  AddNested(composed.doc, ParseText(PacketText(body)), 0, kUnspecified, 0, kUnspecified);
  EXPECT_EQ(PantryKeys(composed.doc), (std::vector<std::string>{"xmp.iid:A", "xmp.iid:B", "xmp.iid:E"}));
  composed.doc.PrepareForSave("video/mp4", 0);
  EXPECT_EQ(composed.meta.CountArrayItems(kMM, "Pantry"), 3);
  // The printout ends on the same cycles.
  const std::string printed = CapturedOutput([&] { XMPDocOpsTemporal::DumpPantryTree(composed.meta); });
  EXPECT_NE(printed.find("already on this path"), std::string::npos) << printed;
}

// A top document holding N1, whose pantry lists N1 holding N2 ... holding
// N<depth>: the chain is deep, the XMP is flat.
std::string ChainText(int depth) {
  std::string pantry;
  pantry.reserve(static_cast<std::size_t>(depth) * 200);
  for (int i = 1; i <= depth; ++i) {
    const std::string next = i < depth ? IngredientItemText("xmp.iid:N" + std::to_string(i + 1)) : "";
    pantry += PantryItemText("xmp.iid:N" + std::to_string(i), next);
  }
  return PacketText("<xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID>" +
                    IngredientsText(IngredientItemText("xmp.iid:N1")) + PantryText(pantry));
}

TEST(NestedWalk, AChainOfAHundredThousandNestedIngredientsIsWalkedToItsEnd) {
  constexpr int kDepth = 100000;
  const SXMPMeta chain = ParseText(ChainText(kDepth));
  ASSERT_EQ(chain.CountArrayItems(kMM, "Pantry"), kDepth);

  BoundDocument composed;
  AddNested(composed.doc, chain);
  const std::vector<std::string> keys = PantryKeys(composed.doc);
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(composed.doc.PantryListIteratorBegin()->first, "xmp.iid:N1");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "xmp.iid:N100000"), keys.end());

  const std::string printed = CapturedOutput([&] { XMPDocOpsTemporal::DumpPantryTree(chain); });
  EXPECT_NE(printed.find("depth=100000 InstanceID='xmp.iid:N100000'"), std::string::npos);
}

TEST(NestedWalk, TimesAtTheEndsOfTheRangeSaturateInsteadOfOverflowing) {
  // Part texts in ticks (rate 254016000000) near INT64_MAX and INT64_MIN, zero
  // durations (ratio 0 / 0 and x / 0), reversed mappings of extreme values;
  // each item has a pantry item that holds the next hostile item, so extreme
  // placements are carried further down.
  const std::string t = "f254016000000";
  const std::string parts[][3] = {
      {"time:9223372036854775806" + t + "d9223372036854775806" + t, "time:-9223372036854775807" + t, ""},
      {"time:-9223372036854775807" + t + "d-9223372036854775807" + t, "time:9223372036854775806" + t + "d5",
       "linear-reversed"},
      {"time:0d0", "time:0d7", ""},
      {"time:0d0", "time:0d0", ""},
      {"time:5d-9223372036854775807" + t, "time:maximum", "linear-reversed"},
      {"time:-9223372036854775807" + t + "d3", "time:9223372036854775806" + t + "d-9223372036854775807" + t,
       "linear-reversed"},
      {"time:1r9223372036854775806" + t, "time:-1d1", ""},
  };
  const int count = static_cast<int>(sizeof parts / sizeof parts[0]);
  std::string topItems;
  std::string pantry;
  for (int i = 0; i < count; ++i) {
    const std::string id = "xmp.iid:H" + std::to_string(i);
    topItems += IngredientItemText(id, parts[i][0], parts[i][1], parts[i][2]);
    std::string below;
    for (int j = 0; j < count; ++j) {
      below += IngredientItemText("xmp.iid:H" + std::to_string(j), parts[j][0], parts[j][1], parts[j][2]);
    }
    pantry += PantryItemText(id, below);
  }
  const SXMPMeta hostile =
      ParseText(PacketText("<xmpMM:InstanceID>xmp.iid:hostile</xmpMM:InstanceID>" + IngredientsText(topItems) +
                           PantryText(pantry)));

  const std::int64_t kMin = -kUnspecified - 1;
  const std::int64_t placements[][4] = {
      {0, 20 * kTicks, 0, 20 * kTicks},
      {kMin, kMin, kMin, kMin},
      {kUnspecified - 1, kUnspecified - 1, kMin + 1, kUnspecified - 1},
      {0, 0, 0, kMin},
      {kMin, 1, kUnspecified - 1, -1},
  };
  for (const auto& p : placements) {
    BoundDocument composed;
    AddNested(composed.doc, hostile, p[0], p[1], p[2], p[3]);
    const std::vector<std::string> keys = PantryKeys(composed.doc);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "xmp.iid:hostile"), keys.end());
    composed.doc.PrepareForSave("video/mp4", 0);
    EXPECT_EQ(composed.meta.CountArrayItems(kMM, "Ingredients"), 1);
  }
}

// Each document lists the next one twice, the second copy 2^k ticks later, so
// every one of the 2^30 paths clips to a stretch of its own and no visit key
// ever repeats: the walk stops at its bound with a clear error instead of
// running for days.
TEST(NestedWalk, ADiamondWithExponentiallyManyDistinctPathsEndsWithAClearError) {
  const std::string text = ReadFile(FixturePath("diamond-offsets-30-levels.xmp"));
  ASSERT_FALSE(text.empty());
  BoundDocument composed;
  try {
    AddNested(composed.doc, ParseText(text), 0, 100 * kTicks, 0, 100 * kTicks);
    FAIL() << "a composition with 2^30 distinct paths was walked to the end";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(kXMPErr_BadXMP, e.GetID());
    EXPECT_NE(std::string::npos, std::string(e.GetErrMsg()).find("Composition too large"));
  }
}

// The printout of the same pantry lists each shared document's ingredients
// once instead of once per path.
TEST(NestedWalk, ThePantryTreeOfADiamondListsEachDocumentOnce) {
  const SXMPMeta meta = ParseText(ReadFile(FixturePath("diamond-offsets-30-levels.xmp")));
  const std::string printed = CapturedOutput([&] { XMPDocOpsTemporal::DumpPantryTree(meta); });
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 154);
  EXPECT_NE(printed.find("(listed above: its ingredients are not listed again)"), std::string::npos);
}

}  // namespace
