// Operations on the written pantry: lookup by instance ID, extraction,
// templates, stripping, and the pantry tree printout.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;

// A saved composition: itself xmp.iid:top, with ingredients A (in the
// pantry, holding B) and X (not in the pantry); B is in the pantry too.
SXMPMeta SavedComposition() {
  // The order of the pantry items matters: the tests below expect A at Pantry[1] and B at
  // Pantry[2]. A is spelled out by hand because PantryItemText takes no title. B gets an empty
  // item list, for which IngredientsText writes no Ingredients element at all.
  const std::string body =
      "<xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID>"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Top</rdf:li></rdf:Alt></dc:title>" +
      IngredientsText(IngredientItemText("xmp.iid:A", "time:0d10", "time:0d10") +
                      IngredientItemText("xmp.iid:X", "", "time:10")) +
      PantryText(
          "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>xmp.iid:A</xmpMM:InstanceID>"
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Clip A</rdf:li></rdf:Alt></dc:title>" +
          IngredientsText(IngredientItemText("xmp.iid:B", "time:0d5", "time:0d5")) + "</rdf:li>" +
          PantryItemText("xmp.iid:B", ""));
  // PacketText declares the xmpMM, stRef and dc prefixes that the body uses; without them the text
  // would not parse.
  return ParseText(PacketText(body));
}

// Every leaf path of the whole tree.
std::vector<std::string> LeafPaths(const SXMPMeta& xmp) {
  std::vector<std::string> paths;
  // No namespace is given, so the iterator covers every schema. Arrays and structs are passed over
  // and only the values inside them are reported.
  SXMPIterator all(xmp, kXMP_IterJustLeafNodes);
  std::string path;
  while (all.Next(nullptr, &path, nullptr, nullptr)) paths.push_back(path);
  return paths;
}

TEST(PantryLookup, FindsTheDocumentItselfOrItsFirstPantryItemAndLeavesTheOutputAloneOtherwise) {
  const SXMPMeta xmp = SavedComposition();
  // The preset text proves that the empty path checked next was really written by the lookup.
  std::string path = "before";
  // A match on the document's own ID succeeds with an empty path, the same form that
  // ExtractXMPMetaFromPantry takes for the whole document.
  EXPECT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(xmp, "xmp.iid:top", &path));
  EXPECT_EQ(path, "");
  EXPECT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(xmp, "xmp.iid:B", &path));
  std::string expected;
  SXMPUtils::ComposeArrayItemPath(kMM, "Pantry", 2, &expected);
  EXPECT_EQ(path, expected);
  path = "untouched";
  // X is listed as an ingredient but has no pantry item. Being an ingredient is not enough for the
  // lookup to succeed.
  EXPECT_FALSE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(xmp, "xmp.iid:X", &path));
  EXPECT_EQ(path, "untouched");
}

TEST(PantryExtract, AnEmptyPathSharesTheSourceAndAnItemPathGivesItsFieldsAsTopLevel) {
  SXMPMeta xmp = SavedComposition();
  SXMPMeta shared;
  XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&shared, xmp, "");
  // The property set through the second object shows up in the first, because both refer to one
  // tree. A caller who wants an independent document must clone it.
  shared.SetProperty(kMM, "VersionID", "7");
  EXPECT_TRUE(xmp.DoesPropertyExist(kMM, "VersionID"));

  std::string path;
  ASSERT_TRUE(XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(xmp, "xmp.iid:A", &path));
  SXMPMeta a;
  XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&a, xmp, path.c_str());
  std::string value;
  EXPECT_TRUE(a.GetProperty(kMM, "InstanceID", &value, nullptr));
  EXPECT_EQ(value, "xmp.iid:A");
  a.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", nullptr, &value, nullptr);
  EXPECT_EQ(value, "Clip A");
  // The item's own ingredient list comes along with it, so B is now the first ingredient at the
  // top level.
  EXPECT_TRUE(a.GetStructField(kMM, "Ingredients[1]", kRef, "instanceID", &value, nullptr));
  EXPECT_EQ(value, "xmp.iid:B");
  // The source's pantry is not carried over. B's metadata therefore still has to be looked up in
  // the source document.
  EXPECT_FALSE(a.DoesPropertyExist(kMM, "Pantry"));

  // ErrorIdOf gives -1 when nothing is raised, so a call that silently accepts the null output
  // fails here too.
  EXPECT_EQ(ErrorIdOf([&] { XMPDocOpsTemporal::ExtractXMPMetaFromPantry(nullptr, xmp, path.c_str()); }),
            kXMPErr_BadParam);
}

TEST(PantryTemplate, IsAppliedToEveryWrittenPantryItemAndLeavesADocumentWithoutPantryAlone) {
  // The template mixes an ordinary property, which should reach the items, with an instance ID,
  // which should not.
  SXMPMeta templateXMP;
  templateXMP.SetProperty(kXMP_NS_XMP_Rights, "Marked", "True");
  templateXMP.SetProperty(kMM, "InstanceID", "xmp.iid:from-template");

  BoundDocument composed(SavedComposition());
  composed.doc.ApplyTemplateToPantry(templateXMP, kXMPTemplate_AddNewProperties);
  for (const char* item : {"Pantry[1]", "Pantry[2]"}) {
    std::string marked, id;
    EXPECT_TRUE(composed.meta.GetStructField(kMM, item, kXMP_NS_XMP_Rights, "Marked", &marked, nullptr)) << item;
    EXPECT_EQ(marked, "True");
    // Internal properties are left alone without the internal-properties bit.
    composed.meta.GetStructField(kMM, item, kMM, "InstanceID", &id, nullptr);
    EXPECT_NE(id, "xmp.iid:from-template");
  }
  EXPECT_FALSE(composed.meta.DoesPropertyExist(kXMP_NS_XMP_Rights, "Marked"));  // not the document itself
  // The template goes straight into the written items, and IsDirty does not report that change.
  EXPECT_FALSE(composed.doc.IsDirty());

  BoundDocument plain(MakeDocument("xmp.iid:plain", "Plain"));
  // Comparing the serialized text also catches an empty Pantry array created by the call.
  const std::string before = Serialize(plain.meta);
  plain.doc.ApplyTemplateToPantry(templateXMP, kXMPTemplate_AddNewProperties);
  EXPECT_EQ(Serialize(plain.meta), before);
}

TEST(PantryStrip, LeavesOnlyTheInstanceIDAndResetsEveryFlagAndList) {
  BoundDocument composed(SavedComposition());
  // The added track and ingredient give the strip unsaved lists to clear, besides what is already
  // written.
  composed.doc.AddTrack("Comments", qelchrono::XMPTrack("Comments", "Comment", 25, 1));
  composed.doc.AddIngredientXMP(MakeDocument("xmp.iid:new"), "time:20", "", nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
  // Without this check, the later IsDirty tests could pass on a document that was never dirty.
  ASSERT_TRUE(composed.doc.IsDirty());

  composed.doc.StripXMPExceptInstanceID();
  EXPECT_EQ(LeafPaths(composed.meta), std::vector<std::string>{"xmpMM:InstanceID"});
  std::string id;
  composed.meta.GetProperty(kMM, "InstanceID", &id, nullptr);
  // Only the presence of an ID is required here; its value is left open.
  EXPECT_FALSE(id.empty());
  EXPECT_FALSE(composed.doc.IsDirty());  // the toolkit saved; no list is marked

  // The dump shows its flags as quoted words, so a single 'true' anywhere means that one was left
  // set.
  const std::string dump = CapturedOutput([&] { composed.doc.debug_Dump(); });
  EXPECT_EQ(dump.find("'true'"), std::string::npos) << dump;

  // The lists held in memory have to be empty as well, not just the written tree.
  EXPECT_TRUE(Records(composed.doc).empty());
  EXPECT_TRUE(PantryKeys(composed.doc).empty());
  EXPECT_EQ(composed.doc.TrackListIteratorBegin(), composed.doc.TrackListIteratorEnd());
  // Asked again because dumping and walking the lists must not mark the document as changed.
  EXPECT_FALSE(composed.doc.IsDirty());
}

TEST(PantryTreeDump, PrintsTheBaseDocumentAndEachIngredientWithItsPantryEntryDepthFirst) {
  const std::string printed = CapturedOutput([] { XMPDocOpsTemporal::DumpPantryTree(SavedComposition()); });
  // B, at depth 2, comes before X, at depth 1, because A's entry is followed down before the next
  // ingredient. The number in brackets restarts in each list. B has a pantry entry without a
  // title, printed as empty quotes, whereas X has no entry and so nothing below it.
  const std::string expected =
      "[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Entering\n"
      "  Base document title='Top' InstanceID='xmp.iid:top'\n"
      "    Ingredient[1] depth=1 InstanceID='xmp.iid:A' fromPart='time:0d10' toPart='time:0d10'\n"
      "      pantry entry: found at 'Pantry[1]' title='Clip A'\n"
      "      Ingredient[1] depth=2 InstanceID='xmp.iid:B' fromPart='time:0d5' toPart='time:0d5'\n"
      "        pantry entry: found at 'Pantry[2]' title=''\n"
      "    Ingredient[2] depth=1 InstanceID='xmp.iid:X' fromPart='' toPart='time:10'\n"
      "      pantry entry: not found\n"
      "[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Exiting\n\n";
  EXPECT_EQ(printed, expected);
}

}  // namespace
