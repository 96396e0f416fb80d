// Adding ingredients: the record, the pantry copy, the pantry entries that
// come along (all of them, or with `nested` only those whose stretch is
// used), and the reversed-duration forms.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;

// Adds a source with at most a place in the composition; the used part is empty and the remaining
// texts are null, for tests where those fields do not matter.
void AddPlain(XMPDocOpsTemporal& doc, const SXMPMeta& source, const char* toPart = "") {
  doc.AddIngredientXMP(source, toPart, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A (0 ... 20 s of its own time used) holds B at its 0 ... 10 s and C at
// its 50 ... 60 s; B holds D at its 0 ... 5 s. All four sit flat in A's
// pantry, as a composed document stores them.
SXMPMeta DocumentA() {
  // In each item the second argument is the stretch used of the ingredient and the third its place
  // in the parent, written as start, "d" and duration: "time:50d10" is 50 ... 60 s. The tests on
  // nesting depend on these numbers, so moving B, C or D changes which documents they expect in
  // the pantry.
  const std::string body =
      "<xmpMM:InstanceID>xmp.iid:A</xmpMM:InstanceID>" +
      IngredientsText(IngredientItemText("xmp.iid:B", "time:0d10", "time:0d10") +
                      IngredientItemText("xmp.iid:C", "time:0d10", "time:50d10")) +
      PantryText(PantryItemText("xmp.iid:B", IngredientItemText("xmp.iid:D", "time:0d5", "time:0d5")) +
                 PantryItemText("xmp.iid:C", "") + PantryItemText("xmp.iid:D", ""));
  return ParseText(PacketText(body));
}

// Places A's first 20 s at 0 ... 20 s of the composition, unmasked. Only `nested` varies between
// callers, so a difference in the pantry comes from that flag.
void AddA(XMPDocOpsTemporal& doc, const SXMPMeta& a, bool nested) {
  doc.AddIngredientXMPTemporal(a, 0, 1, 1, 20 * kTicks, 1, 1, 0, 1, 1, 20 * kTicks, 1, 1, "", "", nullptr, false,
                               nested);
}

TEST(IngredientAdd, TheSameDocumentAddedTwiceGivesTwoRecordsAndOnePantryEntry) {
  BoundDocument composed;
  const SXMPMeta source = MakeDocument("xmp.iid:s", "Source");
  composed.doc.AddIngredientXMPTemporal(source, 0, 10 * kTicks, 0, 10 * kTicks, "/s.mov", "", nullptr);
  // The place differs from the first call by 10 s. As the key is the instance ID, a slash and the
  // place, the records get different keys, while the pantry is keyed by instance ID alone and
  // keeps one entry.
  composed.doc.AddIngredientXMPTemporal(source, 10 * kTicks, 10 * kTicks, 0, 10 * kTicks, "/s.mov", "", nullptr);
  const std::vector<XMP_internalIngredient> records = Records(composed.doc);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].m_IngredientKey, "xmp.iid:s/time:0d10");
  EXPECT_EQ(records[1].m_IngredientKey, "xmp.iid:s/time:10d10");
  EXPECT_EQ(records[0].m_documentID, "xmp.did:s");
  EXPECT_EQ(records[0].m_fromPart, "time:0d10");
  EXPECT_EQ(records[1].m_toPart, "time:10d10");
  EXPECT_EQ(records[0].m_partMapping, "linear");
  EXPECT_EQ(records[0].m_URI_filePath, "/s.mov");
  EXPECT_EQ(PantryKeys(composed.doc), std::vector<std::string>{"xmp.iid:s"});

  // The pantry checked so far is the list held by the document object; PrepareForSave writes it
  // into the metadata, where it is checked again.
  composed.doc.PrepareForSave("video/mp4", 0);
  EXPECT_EQ(WrittenPantryIDs(composed.meta), std::vector<std::string>{"xmp.iid:s"});
  std::string title;
  // The title shows that the entry carries the source's properties and not just its ID.
  composed.meta.GetLocalizedText(kMM, "Pantry[1]/dc:title", "", "x-default", nullptr, &title, nullptr);
  EXPECT_EQ(title, "Source");
}

TEST(IngredientAdd, ADocumentWithoutInstanceIDIsFiledUnderANewIDUsedInRecordAndPantryCopy) {
  BoundDocument composed;
  const SXMPMeta source = MakeDocument("", "No ID");
  AddPlain(composed.doc, source, "time:0");
  const std::vector<XMP_internalIngredient> records = Records(composed.doc);
  ASSERT_EQ(records.size(), 1u);
  const std::string id = records[0].m_instanceID;
  // The new ID cannot be predicted, so only its prefix is checked, and then that something follows
  // the prefix. The record's own ID serves as the expected value for the key and the pantry.
  EXPECT_EQ(id.rfind("xmp.iid:", 0), 0u) << id;
  EXPECT_GT(id.size(), std::string("xmp.iid:").size());
  EXPECT_EQ(records[0].m_IngredientKey, id + "/time:0");
  EXPECT_EQ(PantryKeys(composed.doc), std::vector<std::string>{id});
  EXPECT_FALSE(source.DoesPropertyExist(kMM, "InstanceID"));  // the caller's object is untouched

  composed.doc.PrepareForSave("video/mp4", 0);
  EXPECT_EQ(WrittenPantryIDs(composed.meta), std::vector<std::string>{id});
}

TEST(IngredientAdd, WithoutNestedEveryPantryItemOfTheIngredientComesAlong) {
  BoundDocument composed;
  const SXMPMeta a = DocumentA();
  AddA(composed.doc, a, false);
  EXPECT_EQ(PantryKeys(composed.doc),
            (std::vector<std::string>{"xmp.iid:A", "xmp.iid:B", "xmp.iid:C", "xmp.iid:D"}));
  EXPECT_EQ(Records(composed.doc).size(), 1u);  // nested ingredients stay in their pantry items
  // Adding A copies its pantry entries and leaves the source with all three.
  EXPECT_EQ(a.CountArrayItems(kMM, "Pantry"), 3);
}

TEST(IngredientAdd, WithNestedOnlyDocumentsWhoseStretchIsUsedComeAlongAtAnyDepth) {
  BoundDocument composed;
  // B lies at 0 ... 10 s of A and so inside the used 0 ... 20 s; D lies at 0 ... 5 s of B and is
  // reached through it.
  AddA(composed.doc, DocumentA(), true);
  // C lies at 50 ... 60 s of A, outside the used 0 ... 20 s.
  EXPECT_EQ(PantryKeys(composed.doc), (std::vector<std::string>{"xmp.iid:A", "xmp.iid:B", "xmp.iid:D"}));

  // Only the first 5 s of A used: B (A's 0 ... 10 s) still overlaps.
  BoundDocument shorter;
  // The used stretch starts at 55 s and lasts 5 s. It meets C at 50 ... 60 s and misses B at 0 ...
  // 10 s, and D stays out with B because it is reached only through B.
  shorter.doc.AddIngredientXMPTemporal(DocumentA(), 0, 1, 1, 5 * kTicks, 1, 1, 55 * kTicks, 1, 1, 5 * kTicks, 1,
                                       1, "", "", nullptr, false, true);
  // From A's 55 s on: only C (50 ... 60 s) overlaps.
  EXPECT_EQ(PantryKeys(shorter.doc), (std::vector<std::string>{"xmp.iid:A", "xmp.iid:C"}));
}

TEST(IngredientAdd, ANestedDocumentReachedAgainThroughTheSameStretchIsWalkedOnceUntilARemoval) {
  // A2 is A whose pantry item of B also lists E: reached through the same
  // stretch of B, that item is not walked again, so E stays out.
  const std::string body =
      "<xmpMM:InstanceID>xmp.iid:A2</xmpMM:InstanceID>" +
      IngredientsText(IngredientItemText("xmp.iid:B", "time:0d10", "time:0d10")) +
      PantryText(PantryItemText("xmp.iid:B", IngredientItemText("xmp.iid:D", "time:0d5", "time:0d5") +
                                                 IngredientItemText("xmp.iid:E", "time:0d5", "time:5d5")) +
                 PantryItemText("xmp.iid:D", "") + PantryItemText("xmp.iid:E", ""));
  const SXMPMeta a2 = ParseText(PacketText(body));

  BoundDocument composed;
  // The order matters: this call walks B's stretch with A's version of the entry, which lists D
  // only. The next call then meets the same stretch of B, adds A2 itself and does not look at B's
  // entry again.
  AddA(composed.doc, DocumentA(), true);
  AddA(composed.doc, a2, true);
  EXPECT_EQ(PantryKeys(composed.doc),
            (std::vector<std::string>{"xmp.iid:A", "xmp.iid:A2", "xmp.iid:B", "xmp.iid:D"}));

  composed.doc.RemoveIngredient(99);  // out of range, yet it forgets the walked stretches
  // The walked stretches are forgotten, so B's entry in A2 is now read and E joins the pantry.
  AddA(composed.doc, a2, true);
  EXPECT_EQ(PantryKeys(composed.doc),
            (std::vector<std::string>{"xmp.iid:A", "xmp.iid:A2", "xmp.iid:B", "xmp.iid:D", "xmp.iid:E"}));
}

TEST(IngredientAdd, NegativeDurationsAreStoredForwardWithTheMappingToggled) {
  // One combination of signs and mapping, with the mapping and the two parts expected in the
  // stored record.
  struct Case {
    std::int64_t fromDuration;
    std::int64_t toDuration;
    const char* mapping;
    const char* storedMapping;
    const char* fromPart;
    const char* toPart;
  };
  // A negative duration moves the start back by its length. The used part starts at 3 s, so -2 s
  // becomes "time:1d2"; the place starts at 10 s, so -4 s becomes "time:6d4". Each negative
  // duration swaps "linear" and "linear-reversed", so two cancel out. Null and empty mappings
  // count as "linear", and another text such as "custom" is kept as it is.
  const Case cases[] = {
      {2 * kTicks, 4 * kTicks, nullptr, "linear", "time:3d2", "time:10d4"},
      {-2 * kTicks, 4 * kTicks, nullptr, "linear-reversed", "time:1d2", "time:10d4"},
      {2 * kTicks, -4 * kTicks, "linear", "linear-reversed", "time:3d2", "time:6d4"},
      {-2 * kTicks, -4 * kTicks, nullptr, "linear", "time:1d2", "time:6d4"},
      {-2 * kTicks, 4 * kTicks, "linear-reversed", "linear", "time:1d2", "time:10d4"},
      {-2 * kTicks, 4 * kTicks, "", "linear-reversed", "time:1d2", "time:10d4"},
      {-2 * kTicks, 4 * kTicks, "custom", "custom", "time:1d2", "time:10d4"},
  };
  for (const Case& c : cases) {
    // A new composition for each case keeps the list at one record, so index 0 is the one just
    // added.
    BoundDocument composed;
    // The place in the composition comes before the used part in the call, the reverse of the
    // order of the fields in Case.
    composed.doc.AddIngredientXMPTemporal(MakeDocument("xmp.iid:r"), 10 * kTicks, c.toDuration, 3 * kTicks,
                                          c.fromDuration, "", "", c.mapping);
    const std::vector<XMP_internalIngredient> records = Records(composed.doc);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_partMapping, c.storedMapping) << c.fromDuration << " " << c.toDuration;
    EXPECT_EQ(records[0].m_fromPart, c.fromPart);
    EXPECT_EQ(records[0].m_toPart, c.toPart);
  }
}

TEST(IngredientAdd, MaskMarkersIsStoredAsAllOrNone) {
  BoundDocument composed;
  composed.doc.AddIngredientXMPTemporal(MakeDocument("xmp.iid:m"), 0, 1, 1, kTicks, 1, 1, 0, 1, 1, kTicks, 1, 1,
                                        "", "", nullptr, true);
  composed.doc.AddIngredientXMPTemporal(MakeDocument("xmp.iid:n"), 0, 1, 1, kTicks, 1, 1, 0, 1, 1, kTicks, 1, 1,
                                        "", "", nullptr, false);
  // Records come back in key order. The IDs ending in m and n sort in the order they were added,
  // so index 0 is the masked one.
  const std::vector<XMP_internalIngredient> records = Records(composed.doc);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].m_maskMarkers, "All");
  EXPECT_EQ(records[1].m_maskMarkers, "None");
}

TEST(IngredientAdd, AWrittenPantryItemHoldsTheDocumentsTopLevelButNoPantryOfItsOwn) {
  BoundDocument composed;
  // A copy that can be changed, since the title is set before A is added; the entry is a snapshot
  // of the document as it then stands.
  SXMPMeta a = DocumentA();
  a.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", "Document A");
  AddA(composed.doc, a, false);
  composed.doc.PrepareForSave("video/mp4", 0);
  // Serialized and parsed again, so the checks apply to the text that would be saved and not to
  // the object in memory.
  const SXMPMeta written = ParseText(Serialize(composed.meta));
  ASSERT_EQ(WrittenPantryIDs(written),
            (std::vector<std::string>{"xmp.iid:A", "xmp.iid:B", "xmp.iid:C", "xmp.iid:D"}));
  // XMP arrays count from 1. A came with a pantry of its own, so entry 1 is the one that would
  // show a nested pantry; its documents stand beside it as entries 2 to 4.
  for (XMP_Index i = 1; i <= 4; ++i) {
    std::string item;
    SXMPUtils::ComposeArrayItemPath(kMM, "Pantry", i, &item);
    EXPECT_FALSE(written.DoesStructFieldExist(kMM, item.c_str(), kMM, "Pantry")) << item;
  }
  std::string title;
  written.GetLocalizedText(kMM, "Pantry[1]/dc:title", "", "x-default", nullptr, &title, nullptr);
  EXPECT_EQ(title, "Document A");
  // Entries follow the order of their IDs: the first is A, which lists B and C, and the second is
  // B, which lists D. The ingredient lists stay with their documents although the pantry is flat.
  EXPECT_EQ(written.CountArrayItems(kMM, "Pantry[1]/xmpMM:Ingredients"), 2);
  EXPECT_EQ(written.CountArrayItems(kMM, "Pantry[2]/xmpMM:Ingredients"), 1);
}

}  // namespace
