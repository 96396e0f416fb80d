// A composition three levels deep, built only through the public interface,
// saved and serialized, read by exempi, written again by exempi, and read
// back here with every ingredient and pantry entry unchanged.

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <exempi/xmp.h>
#include <gtest/gtest.h>

#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/XMPTrack.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;
// Fields are walked by number in ExpectSameIngredients, and this short name keeps the cast from
// int readable.
typedef XMP_internalIngredient::_ingredientFieldEnum Field;

// Owns one exempi string from construction to destruction. Copying is deleted because two objects
// holding the same pointer would both free it.
struct ExempiString {
  XmpStringPtr s = xmp_string_new();
  ~ExempiString() { xmp_string_free(s); }
  ExempiString() = default;
  ExempiString(const ExempiString&) = delete;
  ExempiString& operator=(const ExempiString&) = delete;
  // Copies the characters out, so the result stays valid after the exempi string is freed.
  std::string str() const { return xmp_string_cstr(s); }
};

// A saved source document with one track of `markers` markers.
SXMPMeta Leaf(const char* title, int markers) {
  SXMPMeta meta;
  XMPDocOpsTemporal doc;
  // NewXMP ties doc to meta, so the later calls on doc end up in the object that is returned.
  doc.NewXMP(&meta, "video/mp4", 0);
  meta.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", title);
  XMPTrack track("Comments", "Comment", 25, 1);
  for (int i = 0; i < markers; ++i) {
    // Every marker gets its own name and a time one second after the one before: with 3 markers,
    // m0, m1 and m2 stand at 0, 1 and 2 times kTicks.
    track.AddMarker(XMPTemporalMetadataInfo(("m" + std::to_string(i)).c_str(), "note", i * kTicks, kTicks / 5,
                                            "Comment", "", "", "", {}, "", "", nullptr, nullptr));
  }
  doc.AddTrack("Comments", track);
  // Only meta is returned, so doc has to write out what it holds before it goes out of scope.
  doc.PrepareForSave("video/mp4", 0);
  return meta;
}

// Gives an empty string when the document has no instance ID.
std::string InstanceIDOf(const SXMPMeta& xmp) {
  std::string id;
  xmp.GetProperty(kMM, "InstanceID", &id, nullptr);
  return id;
}

// Every leaf of a metadata object as (namespace, path, value).
std::set<std::tuple<std::string, std::string, std::string>> Leaves(const SXMPMeta& xmp) {
  // A set makes the comparison blind to the order in which another writer puts properties. The
  // order of array items still counts, because their index is part of the path.
  std::set<std::tuple<std::string, std::string, std::string>> leaves;
  SXMPIterator all(xmp, kXMP_IterJustLeafNodes);
  std::string ns, path, value;
  while (all.Next(&ns, &path, &value, nullptr)) leaves.emplace(ns, path, value);
  return leaves;
}

// Compares two ingredient lists record by record, both in the order Records returns them. The size
// is asserted first so that the loop never indexes past the shorter list; a failed assertion
// leaves this function only, and the caller goes on.
void ExpectSameIngredients(XMPDocOpsTemporal& actual, XMPDocOpsTemporal& expected, const std::string& where) {
  const std::vector<XMP_internalIngredient> a = Records(actual);
  const std::vector<XMP_internalIngredient> e = Records(expected);
  ASSERT_EQ(a.size(), e.size()) << where;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int which = 1; which <= 22; ++which) {
      // The pointers are dereferenced, so the field contents are compared and not their addresses.
      EXPECT_EQ(*a[i].GetIngredientFieldPtr(static_cast<Field>(which)),
                *e[i].GetIngredientFieldPtr(static_cast<Field>(which)))
          << where << " record " << i << " field " << which;
    }
  }
}

// Pantry keys equal, and the document each entry stands for equal leaf by
// leaf; the documents' own ingredient records equal too.
void ExpectSamePantry(BoundDocument& actual, BoundDocument& expected) {
  // Equal keys are required first, because the loop takes its IDs from the expected side and looks
  // each of them up on both sides.
  ASSERT_EQ(PantryKeys(actual.doc), PantryKeys(expected.doc));
  for (const std::string& id : PantryKeys(expected.doc)) {
    std::string actualPath, expectedPath;
    // Each side gets its own lookup, so an entry may stand at a different position in the two
    // pantries.
    ASSERT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(actual.meta, id.c_str(), &actualPath));
    ASSERT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(expected.meta, id.c_str(), &expectedPath));
    SXMPMeta actualItem, expectedItem;
    XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&actualItem, actual.meta, actualPath.c_str());
    XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&expectedItem, expected.meta, expectedPath.c_str());
    EXPECT_EQ(Leaves(actualItem), Leaves(expectedItem)) << id;
    // Binding the extracted items lets their own ingredient lists be read. No recursion is needed:
    // nested documents are entries of the same top pantry, so the loop over the keys reaches them
    // too.
    BoundDocument actualNested(actualItem);
    BoundDocument expectedNested(expectedItem);
    ExpectSameIngredients(actualNested.doc, expectedNested.doc, id);
  }
}

TEST(CompositionInterop, AThreeLevelCompositionSurvivesExempiUnchanged) {
  const SXMPMeta leaf1 = Leaf("Leaf one", 3);
  const SXMPMeta leaf2 = Leaf("Leaf two", 2);

  SXMPMeta middleMeta;
  {
    XMPDocOpsTemporal middle;
    middle.NewXMP(&middleMeta, "video/mp4", 0);
    // Covers the reversed form. The used stretch starts at 10 s and runs -2 s, so it is stored
    // forward as "time:8d2" with the mapping turned to "linear-reversed". The place in the middle
    // document is 50 frames at 25 per second from 0, stored as "time:0d50f25".
    middle.AddIngredientXMPTemporal(leaf1, 0, 25, 1, 50 * kTicks / 25, 25, 1, 10 * kTicks, 1, 1, -2 * kTicks, 1, 1,
                                    "/media/leaf1.mov", "2024-05-01T10:00:00Z", nullptr, true);
    // Here the parts are given as text, placing leaf2 at 2 ... 7 s of the middle document. The two
    // alternate paths each end in a newline, and that exact text is expected back at the end.
    middle.AddIngredientXMP(leaf2, "time:2d5", "time:0d5", "temporal", "content", "/media/leaf2.mov",
                            "file:///backup/leaf2.mov\nfile:///archive/leaf2.mov\n", "2024-05-02T11:00:00Z", "72",
                            "72", "inch");
    middle.PrepareForSave("video/mp4", 0);
  }

  SXMPMeta topMeta;
  {
    XMPDocOpsTemporal top;
    top.NewXMP(&topMeta, "video/mp4", 0);
    // The last argument asks for only those nested documents whose stretch is used. The first 7 s
    // of the middle document are used; leaf1 lies at 0 ... 2 s and leaf2 at 2 ... 7 s, so both
    // come along.
    top.AddIngredientXMPTemporal(middleMeta, 0, 1, 1, 7 * kTicks, 1, 1, 0, 1, 1, 7 * kTicks, 1, 1, "/media/mid.mov",
                                 "", "linear", false, true);
    // leaf2 is now used directly as well as through the middle document. That adds a record but no
    // second pantry entry.
    top.AddIngredientXMPTemporal(leaf2, 7 * kTicks, kTicks, 0, kTicks, "/media/leaf2.mov", "", nullptr);
    top.PrepareForSave("video/mp4", 0);
  }
  const std::string ours = Serialize(topMeta);

  // exempi reads it without error and finds the same ingredients and pantry.
  ASSERT_TRUE(xmp_init());
  XmpPtr exempi = xmp_new_empty();
  ASSERT_TRUE(xmp_parse(exempi, ours.data(), ours.size())) << xmp_get_error();
  {
    ExempiString value;
    // Entry 3 has to exist and entry 4 must not, which pins the pantry exempi sees to exactly
    // three documents.
    for (const char* path : {"xmpMM:Ingredients[1]/stRef:instanceID", "xmpMM:Ingredients[2]/stRef:instanceID",
                             "xmpMM:Pantry[1]/xmpMM:InstanceID", "xmpMM:Pantry[3]/xmpMM:InstanceID"}) {
      EXPECT_TRUE(xmp_get_property(exempi, kMM, path, value.s, nullptr)) << path;
    }
    EXPECT_FALSE(xmp_get_property(exempi, kMM, "xmpMM:Pantry[4]", value.s, nullptr));
  }
  ExempiString rewritten;
  ASSERT_TRUE(xmp_serialize(exempi, rewritten.s, XMP_SERIAL_OMITPACKETWRAPPER, 0));
  xmp_free(exempi);
  xmp_terminate();

  BoundDocument original(topMeta);
  // Built from exempi's text alone, so whatever exempi dropped or altered shows up as a difference
  // from the object in memory.
  BoundDocument roundTripped(ParseText(rewritten.str()));
  ExpectSameIngredients(roundTripped.doc, original.doc, "top");
  const std::vector<XMP_internalIngredient> topRecords = Records(original.doc);
  ASSERT_EQ(topRecords.size(), 2u);
  EXPECT_EQ(PantryKeys(original.doc).size(), 3u);  // middle, and leaf1 and leaf2 nested in it
  ExpectSamePantry(roundTripped, original);

  // The middle document's records as written inside the pantry.
  std::string middlePath;
  // The middle document is found by its instance ID, since its position in the pantry depends on
  // IDs this test does not choose.
  ASSERT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(roundTripped.meta,
                                                                    InstanceIDOf(middleMeta).c_str(), &middlePath));
  SXMPMeta middleItem;
  XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&middleItem, roundTripped.meta, middlePath.c_str());
  BoundDocument middleBack(middleItem);
  BoundDocument middleOriginal(middleMeta);
  // middleMeta itself never went through text, so this checks the copy into the pantry and the
  // trip through exempi together.
  ExpectSameIngredients(middleBack.doc, middleOriginal.doc, "middle");
  const std::vector<XMP_internalIngredient> middleRecords = Records(middleBack.doc);
  ASSERT_EQ(middleRecords.size(), 2u);
  for (const XMP_internalIngredient& record : middleRecords) {
    // Records are told apart by instance ID and not by index: they are sorted by a key that begins
    // with the ID, and the IDs are not fixed here.
    if (record.m_instanceID == InstanceIDOf(leaf1)) {
      EXPECT_EQ(record.m_partMapping, "linear-reversed");
      EXPECT_EQ(record.m_maskMarkers, "All");
      EXPECT_EQ(record.m_fromPart, "time:8d2");
      EXPECT_EQ(record.m_toPart, "time:0d50f25");
    } else {
      EXPECT_EQ(record.m_URI_alternatePaths, "file:///backup/leaf2.mov\nfile:///archive/leaf2.mov\n");
      EXPECT_EQ(record.m_placedResolutionUnit, "inch");
    }
  }
}

}  // namespace
