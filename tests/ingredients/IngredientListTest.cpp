// The ingredient list: reading and writing xmpMM:Ingredients, removing and
// clearing records, and stRef:alternatePaths in its array form.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;
// Lets ExpectSameRecord turn a plain number into a field selector.
typedef XMP_internalIngredient::_ingredientFieldEnum Field;

// Compares the contents of fields 1 to 22 by number. The failures do not stop the loop, so one run
// reports every field that differs.
void ExpectSameRecord(const XMP_internalIngredient& actual, const XMP_internalIngredient& expected) {
  for (int which = 1; which <= 22; ++which) {
    EXPECT_EQ(*actual.GetIngredientFieldPtr(static_cast<Field>(which)),
              *expected.GetIngredientFieldPtr(static_cast<Field>(which)))
        << "field " << which;
  }
}

// The qualified names of the fields of a struct, in order.
std::vector<std::string> FieldNames(const SXMPMeta& xmp, const char* structPath) {
  std::vector<std::string> names;
  // The first flag keeps the iterator at the direct fields, so the items of an array field are not
  // listed; the second returns "stRef:toPart" instead of the whole path from the root.
  SXMPIterator fields(xmp, kMM, structPath, kXMP_IterJustChildren | kXMP_IterJustLeafName);
  std::string name;
  while (fields.Next(nullptr, &name, nullptr, nullptr)) names.push_back(name);
  return names;
}

TEST(IngredientList, WrittenRecordsHoldOnlyTheirNonEmptyFieldsAndReadBackEqual) {
  BoundDocument composed(MakeDocument("xmp.iid:composed"));
  // b is added before a, so finding a first below shows that the key decides the order and not the
  // sequence of calls.
  composed.doc.AddIngredientXMP(MakeDocument("xmp.iid:b"), "time:10d5", "time:0d5", "temporal", "content",
                                "/media/b.mov", nullptr, "2024-01-02T03:04:05Z", nullptr, nullptr, nullptr);
  // Without a place the key still ends in "time:0", yet neither stRef:fromPart nor stRef:toPart is
  // written.
  composed.doc.AddIngredientXMP(MakeDocument("xmp.iid:a"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, "72", "72", "inch");
  // Taken before saving, as the reference for the records read back from text at the end.
  const std::vector<XMP_internalIngredient> added = Records(composed.doc);
  composed.doc.PrepareForSave("video/mp4", 0);

  XMP_OptionBits options = 0;
  // The value pointer is null because only the option bits, which tell the kind of array, are of
  // interest.
  ASSERT_TRUE(composed.meta.GetProperty(kMM, "Ingredients", nullptr, &options));
  EXPECT_EQ(options & kXMP_PropArrayFormMask, kXMP_PropValueIsArray);  // rdf:Bag
  ASSERT_EQ(composed.meta.CountArrayItems(kMM, "Ingredients"), 2);
  // Key order: "xmp.iid:a/time:0" before "xmp.iid:b/time:10d5"; table order
  // of the fields; the key and empty fields are not written.
  EXPECT_EQ(FieldNames(composed.meta, "Ingredients[1]"),
            (std::vector<std::string>{"stRef:instanceID", "stRef:documentID", "stRef:placedXResolution",
                                      "stRef:placedYResolution", "stRef:placedResolutionUnit",
                                      "stRef:maskMarkers"}));
  EXPECT_EQ(FieldNames(composed.meta, "Ingredients[2]"),
            (std::vector<std::string>{"stRef:instanceID", "stRef:documentID", "stRef:fromPart", "stRef:toPart",
                                      "stRef:linkForm", "stRef:linkCategory", "stRef:filePath",
                                      "stRef:lastModifyDate", "stRef:maskMarkers"}));

  BoundDocument reread(ParseText(Serialize(composed.meta)));
  const std::vector<XMP_internalIngredient> read = Records(reread.doc);
  ASSERT_EQ(read.size(), 2u);
  // The key is not part of the XMP; it is built again on reading from the instance ID and the
  // place, with "time:0" when there is no place.
  EXPECT_EQ(read[0].m_IngredientKey, "xmp.iid:a/time:0");
  EXPECT_EQ(read[1].m_IngredientKey, "xmp.iid:b/time:10d5");
  ExpectSameRecord(read[0], added[0]);
  ExpectSameRecord(read[1], added[1]);
}

TEST(IngredientList, RecordsWithEqualKeysAreKeptInTheOrderAdded) {
  BoundDocument composed;
  const SXMPMeta source = MakeDocument("xmp.iid:same");
  // Both records get the key "xmp.iid:same/time:1d2", so only linkForm tells them apart.
  composed.doc.AddIngredientXMP(source, "time:1d2", "", "first", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  composed.doc.AddIngredientXMP(source, "time:1d2", "", "second", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  composed.doc.PrepareForSave("video/mp4", 0);
  std::string first, second;
  composed.meta.GetStructField(kMM, "Ingredients[1]", kRef, "linkForm", &first, nullptr);
  composed.meta.GetStructField(kMM, "Ingredients[2]", kRef, "linkForm", &second, nullptr);
  EXPECT_EQ(first, "first");
  EXPECT_EQ(second, "second");
}

TEST(IngredientList, RemoveByIndexCountsFromOneInKeyOrderAndIgnoresIndexesOutside) {
  // The text lists b, a, c, while the indexes count in key order a, b, c. Removing index 1
  // therefore has to take a and not the first item of the text.
  const std::string body = IngredientsText(IngredientItemText("xmp.iid:b", "", "time:0") +
                                           IngredientItemText("xmp.iid:a", "", "time:5") +
                                           IngredientItemText("xmp.iid:c", "", "time:9"));
  BoundDocument composed(ParseText(PacketText(body)));
  ASSERT_EQ(Records(composed.doc).size(), 3u);
  // Covers both sides of the valid range 1 ... 3 and the smallest int, from which a conversion to
  // a zero-based index would overflow. It is written as a subtraction because 2147483648 does not
  // fit an int.
  for (int outside : {0, -1, 4, -2147483647 - 1}) {
    composed.doc.RemoveIngredient(outside);
    EXPECT_EQ(Records(composed.doc).size(), 3u) << outside;
    // An ignored index must not mark the document as changed either.
    EXPECT_FALSE(composed.doc.IsDirty()) << outside;
  }
  composed.doc.RemoveIngredient(1);
  const std::vector<XMP_internalIngredient> left = Records(composed.doc);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].m_instanceID, "xmp.iid:b");
  EXPECT_EQ(left[1].m_instanceID, "xmp.iid:c");
  EXPECT_TRUE(composed.doc.IsDirty());
}

TEST(IngredientList, ThePantryEntryOfADocumentGoesWithItsLastRecord) {
  BoundDocument composed;
  const SXMPMeta source = MakeDocument("xmp.iid:shared");
  // Two records share one document at different places, so its pantry entry has two users.
  composed.doc.AddIngredientXMP(source, "time:0d1", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  composed.doc.AddIngredientXMP(source, "time:5d1", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  composed.doc.AddIngredientXMP(MakeDocument("xmp.iid:other"), "", "", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_EQ(PantryKeys(composed.doc), (std::vector<std::string>{"xmp.iid:other", "xmp.iid:shared"}));

  // The overload that takes an iterator. "xmp.iid:other" sorts before "xmp.iid:shared", so the
  // first record is the single use of that document and its entry goes at once.
  composed.doc.RemoveIngredient(composed.doc.IngredientListIteratorBegin());  // xmp.iid:other
  EXPECT_EQ(PantryKeys(composed.doc), (std::vector<std::string>{"xmp.iid:shared"}));
  // Removes the use at 0 s. The one at 5 s still needs the entry, so the pantry does not change.
  composed.doc.RemoveIngredient(1);
  EXPECT_EQ(PantryKeys(composed.doc), (std::vector<std::string>{"xmp.iid:shared"}));
  // The remaining record has moved up to index 1, and with it the last use of the document ends.
  composed.doc.RemoveIngredient(1);
  EXPECT_TRUE(PantryKeys(composed.doc).empty());
}

TEST(IngredientList, ClearThenSaveLeavesNeitherIngredientsNorPantry) {
  BoundDocument composed;
  composed.doc.AddIngredientXMP(MakeDocument("xmp.iid:a"), "time:0d1", "", nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
  composed.doc.PrepareForSave("video/mp4", 0);
  // Both properties have to be present in the first save, or their absence at the end would prove
  // nothing.
  ASSERT_TRUE(composed.meta.DoesPropertyExist(kMM, "Ingredients"));
  ASSERT_TRUE(composed.meta.DoesPropertyExist(kMM, "Pantry"));

  // A fresh document over the saved XMP reads both lists, then clears them.
  BoundDocument reopened(ParseText(Serialize(composed.meta)));
  // The lists come from the saved text here and not from earlier calls on the same object.
  // Clearing empties the ingredients and the pantry together.
  reopened.doc.ClearIngredients();
  EXPECT_TRUE(Records(reopened.doc).empty());
  EXPECT_TRUE(PantryKeys(reopened.doc).empty());
  // Saving empty lists removes the two properties that were loaded, instead of leaving the old
  // ones or writing empty arrays.
  reopened.doc.PrepareForSave("video/mp4", 0);
  EXPECT_FALSE(reopened.meta.DoesPropertyExist(kMM, "Ingredients"));
  EXPECT_FALSE(reopened.meta.DoesPropertyExist(kMM, "Pantry"));
}

TEST(IngredientList, AnEditThroughTheIteratorIsSavedOnceTheListIsMarked) {
  BoundDocument composed(ParseText(PacketText(IngredientsText(IngredientItemText("xmp.iid:a", "", "time:0")))));
  // The iterator hands out the record itself, so this edit changes the list without the document
  // noticing.
  composed.doc.IngredientListIteratorBegin()->second.SetIngredientField(
      XMP_internalIngredient::kIngredientField_maskMarkers, "All");
  // The list is not marked yet, so this save leaves the ingredients in the metadata as they were
  // loaded, without the new field.
  composed.doc.PrepareForSave("video/mp4", 0);
  EXPECT_FALSE(composed.meta.DoesStructFieldExist(kMM, "Ingredients[1]", kRef, "maskMarkers"));
  // Marks the list as changed; the next save writes it out with the edit.
  composed.doc.IngredientListChanged();
  composed.doc.PrepareForSave("video/mp4", 0);
  std::string mask;
  composed.meta.GetStructField(kMM, "Ingredients[1]", kRef, "maskMarkers", &mask, nullptr);
  EXPECT_EQ(mask, "All");
}

TEST(IngredientList, IngredientsThatIsNoArrayReadsAsNoIngredients) {
  SXMPMeta xmp;
  // A plain text value stands where an array is expected. The list then reads as empty and no
  // error is raised.
  xmp.SetProperty(kMM, "Ingredients", "not an array");
  BoundDocument composed(xmp);
  EXPECT_TRUE(Records(composed.doc).empty());
}

TEST(IngredientList, AlternatePathsHeldAsASeqAreReadAsLinesAndWrittenBackAsASeq) {
  BoundDocument composed(ParseText(ReadFile(FixturePath("alternate_paths_seq.xmp"))));
  const std::vector<XMP_internalIngredient> read = Records(composed.doc);
  ASSERT_EQ(read.size(), 3u);
  // Every Seq item becomes a line ending in a newline, even a single one. That last newline is
  // what sets a Seq of one item apart from a path held as plain text, as in the next record.
  EXPECT_EQ(read[0].m_URI_alternatePaths, "file:///Volumes/Backup/still.png\n");
  EXPECT_EQ(read[1].m_URI_alternatePaths, "/old/text/path.wav");
  EXPECT_EQ(read[2].m_URI_alternatePaths,
            "file:///Volumes/Backup/clip.mov\nfile:///Users/editor/Movies/clip.mov\n");
  EXPECT_EQ(read[2].m_URI_filePath, "/Volumes/Media/clip.mov");

  // Nothing was edited, so the list is marked by hand; without this the save would keep the loaded
  // properties and the writing of alternate paths would go untested.
  composed.doc.IngredientListChanged();
  composed.doc.PrepareForSave("video/mp4", 0);
  const SXMPMeta written = ParseText(Serialize(composed.meta));

  // What one alternatePaths property should look like after saving: its item, its form as option
  // bits (0 for plain text) and its paths in order.
  struct Expected {
    const char* item;
    XMP_OptionBits form;
    std::vector<std::string> paths;
  };
  // Follows from the texts read above: the two that end in a newline go back to a Seq, one with a
  // single item and one with two, and the text without a newline stays a simple value.
  const Expected cases[] = {
      {"Ingredients[1]", kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered, {"file:///Volumes/Backup/still.png"}},
      {"Ingredients[2]", 0, {"/old/text/path.wav"}},
      {"Ingredients[3]",
       kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered,
       {"file:///Volumes/Backup/clip.mov", "file:///Users/editor/Movies/clip.mov"}},
  };
  for (const Expected& expected : cases) {
    std::string path;
    SXMPUtils::ComposeStructFieldPath(kMM, expected.item, kRef, "alternatePaths", &path);
    XMP_OptionBits options = 0;
    std::string value;
    ASSERT_TRUE(written.GetProperty(kMM, path.c_str(), &value, &options)) << expected.item;
    // The mask keeps only the bits for structs and arrays, so other flags on the property do not
    // disturb the comparison.
    EXPECT_EQ(options & kXMP_PropCompositeMask, expected.form) << expected.item;
    // A simple value has no items to walk; it is compared as a list of one path.
    if (expected.form == 0) {
      EXPECT_EQ(std::vector<std::string>{value}, expected.paths);
      continue;
    }
    std::vector<std::string> items;
    // Item indexes start at 1, so the count itself is the last valid index.
    for (XMP_Index i = 1; i <= written.CountArrayItems(kMM, path.c_str()); ++i) {
      written.GetArrayItem(kMM, path.c_str(), i, &value, nullptr);
      items.push_back(value);
    }
    EXPECT_EQ(items, expected.paths) << expected.item;
  }

  // Read once more: the same texts.
  BoundDocument reread(written);
  const std::vector<XMP_internalIngredient> again = Records(reread.doc);
  ASSERT_EQ(again.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectSameRecord(again[i], read[i]);
}

TEST(IngredientList, OperationsOnAnUnboundDocumentRaiseBadObject) {
  // Never tied to a metadata object, neither by NewXMP nor by BoundDocument, which is the state
  // all the calls below have to refuse.
  XMPDocOpsTemporal doc;
  const SXMPMeta source = MakeDocument("xmp.iid:a");
  EXPECT_EQ(ErrorIdOf([&] { doc.IngredientListIteratorBegin(); }), kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { doc.RemoveIngredient(1); }), kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { doc.ClearIngredients(); }), kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { doc.PantryListIteratorBegin(); }), kXMPErr_BadObject);
  // The source is a valid document, so the error comes from the unbound target.
  EXPECT_EQ(ErrorIdOf([&] { doc.AddIngredientXMPTemporal(source, 0, 1, 0, 1, "", "", nullptr); }),
            kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { doc.StripXMPExceptInstanceID(); }), kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { doc.ApplyTemplateToPantry(source, 0); }), kXMPErr_BadObject);
}

}  // namespace
