// Binding, saving, change flags, branching and the debug dump of a temporal
// document.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "DocumentTestSupport.h"

namespace {

using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTrack;
using namespace qelchrono_test;

// The name stays empty because AddTrack takes one of its own; the dump test below prints 'Video 1'
// for such a track.
XMPTrack TrackOfType(const char* type) { return XMPTrack("", type, 25, 1); }

// Counts what is stored in the metadata, not the document's cached list, so an added track shows
// up here after PrepareForSave.
int TrackCount(const SXMPMeta& xmp) { return xmp.CountArrayItems(kDM, "Tracks"); }

// The dump has to work on a document that was never bound, where most track operations raise an
// error. The text is compared to the character, so a change of spacing or flag order in debug_Dump
// must be repeated here.
TEST(DocumentDump, NewDocumentPrintsSixFalseFlagsAndNullMetadata) {
  XMPDocOpsTemporal document;
  const std::string out = CapturedOutput([&] { document.debug_Dump(); });

  const std::string head =
      "[DEBUG qelchrono::XMPDocOpsTemporal::debug_Dump()] Entering\n"
      "  m_hasTrackDataChanged=      'false'\n"
      "  m_hasIngredientDataChanged= 'false'\n"
      "  m_hasPantryDataChanged=     'false'\n"
      "  m_cachedTrackData=          'false'\n"
      "  m_cachedIngredientData=     'false'\n"
      "  m_cachedPantryData=         'false'\n"
      "  m_xmpDocOpsPtr=             '";
  // The output is checked in three pieces, since the toolkit pointer in the middle differs from
  // run to run. This must stop the test on failure: the offsets below are counted from the end of
  // head.
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
  const std::size_t docOpsLineEnd = out.find('\n', head.size());
  ASSERT_NE(docOpsLineEnd, std::string::npos);
  // The cut runs up to the line break and so keeps the closing quote, which is why the null
  // pointer text below gets a quote appended.
  const std::string docOps = out.substr(head.size(), docOpsLineEnd - head.size());
  EXPECT_EQ(docOps.substr(0, 2), "0x");
  EXPECT_NE(docOps, DumpedPointer(nullptr) + "'") << "the toolkit document is created by the constructor";

  const std::string tail = "  m_xmpMetaPtr=               '" + DumpedPointer(nullptr) +
                           "'\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Entering\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Exiting\n\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpIngredientList()] Entering\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpIngredientList()] Exiting\n\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpPantryList()] Entering\n"
                           "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpPantryList()] Exiting\n\n"
                           "[DEBUG qelchrono::XMPDocOpsTemporal::debug_Dump()] Exiting\n\n";
  // The + 1 skips the line break. Comparing the whole rest also shows that the three empty lists
  // print nothing between Entering and Exiting and that nothing follows the last line.
  EXPECT_EQ(out.substr(docOpsLineEnd + 1), tail);
}

TEST(DocumentDump, PrintsFlagsAndEachTrackAsCached) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  document.AddTrack("Video 1", TrackOfType("Video"));
  const std::string out = CapturedOutput([&] { document.debug_Dump(); });

  EXPECT_NE(out.find("  m_hasTrackDataChanged=      'true'\n"), std::string::npos);
  EXPECT_NE(out.find("  m_cachedTrackData=          'true'\n"), std::string::npos);
  EXPECT_NE(out.find("  m_cachedIngredientData=     'false'\n"), std::string::npos);
  // The null pointer text must be missing here, because NewXMP has bound the document to xmp.
  EXPECT_EQ(out.find("  m_xmpMetaPtr=               '" + DumpedPointer(nullptr)), std::string::npos);
  // The track's own dump is captured separately and spliced into the expected text, so this test
  // does not depend on the format of XMPTrack's dump, just on its place below the numbered name
  // line.
  const std::string track = CapturedOutput([&] { document.TrackListIteratorBegin()->debug_Dump(); });
  EXPECT_NE(out.find("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Entering\n"
                     "    Track[1] TrackName = 'Video 1'\n" +
                     track + "  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Exiting\n\n"),
            std::string::npos)
      << out;
}

TEST(DocumentBinding, OperationsBeforeBindingRaiseBadObject) {
  XMPDocOpsTemporal document;
  const std::string type = "Video";
  const XMPTrack track;
  // The calls are stored as functions so that one loop can run them all on the same unbound
  // document; the name beside each tells which one failed.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"TrackListIteratorBegin", [&] { document.TrackListIteratorBegin(); }},
      {"TrackListIteratorEnd", [&] { document.TrackListIteratorEnd(); }},
      {"GetTrack", [&] { document.GetTrack(&type); }},
      {"AddTrack", [&] { document.AddTrack("n", track); }},
      {"DeleteTrack(type)", [&] { document.DeleteTrack(&type); }},
      {"DeleteTrack(track)", [&] { document.DeleteTrack(&track); }},
      {"DeleteAllTracks", [&] { document.DeleteAllTracks(); }},
      {"TrackListChanged", [&] { document.TrackListChanged(); }},
      {"PrepareForSave", [&] { document.PrepareForSave("", 0); }},
      {"PrepareForSave(path)", [&] { document.PrepareForSave("", "f.xmp", 0); }},
      {"BranchXMP", [&] {
         // Both targets are valid objects, so the error can come only from the unbound source
         // document.
         XMPDocOpsTemporal derived;
         SXMPMeta derivedMeta;
         document.BranchXMP(&derived, &derivedMeta, "", 0);
       }},
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(ErrorIdOf(operation.second), kXMPErr_BadObject) << operation.first;
  }
  // Flags that only mark a list need no metadata yet.
  document.IngredientListChanged();
  // TrackListChanged is in the table above and raises an error when unbound; its ingredient and
  // pantry counterparts do not, and their flags alone make the document dirty.
  document.PantryListChanged();
  EXPECT_TRUE(document.IsDirty());
}

TEST(DocumentBinding, NullMetadataRaisesBadParamAndLeavesTheDocumentUnbound) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  EXPECT_EQ(ErrorIdOf([&] { document.OpenXMP(nullptr, "", 0); }), kXMPErr_BadParam);
  EXPECT_EQ(ErrorIdOf([&] { document.OpenXMP(nullptr, "", "f.xmp", 0); }), kXMPErr_BadParam);
  XMP_DateTime date;
  EXPECT_EQ(ErrorIdOf([&] { document.OpenXMP(nullptr, "", "f.xmp", date, 0); }), kXMPErr_BadParam);
  // BadObject, not BadParam, shows that the failed opens left no handle behind.
  EXPECT_EQ(ErrorIdOf([&] { document.DeleteAllTracks(); }), kXMPErr_BadObject);

  // NewXMP releases the handle it held before it looks at the argument.
  document.NewXMP(&xmp, "", 0);
  // Passing without an error proves that the document is bound before the next call takes the
  // handle away.
  document.DeleteAllTracks();
  EXPECT_EQ(ErrorIdOf([&] { document.NewXMP(nullptr, "", 0); }), kXMPErr_BadParam);
  // The earlier binding to xmp is not restored after the failure, so a caller that catches
  // BadParam holds an unbound document.
  EXPECT_EQ(ErrorIdOf([&] { document.PrepareForSave("", 0); }), kXMPErr_BadObject);
  EXPECT_EQ(ErrorIdOf([&] { document.TrackListIteratorBegin(); }), kXMPErr_BadObject);
}

TEST(DocumentBinding, OpenKeepsTheFirstHandleAndNewReplacesIt) {
  SXMPMeta first;
  SXMPMeta second;
  SXMPMeta third;
  XMPDocOpsTemporal document;
  document.OpenXMP(&first, "", 0);
  // On a bound document OpenXMP does not switch to the new object, and it raises no error either.
  // The save below therefore still writes to first.
  document.OpenXMP(&second, "", 0);
  document.AddTrack("t", TrackOfType("Video"));
  document.PrepareForSave("", 0);
  EXPECT_EQ(TrackCount(first), 1);
  EXPECT_EQ(TrackCount(second), 0);

  // Binding resets no cache or flag: the cached list goes to the new object.
  document.NewXMP(&third, "", 0);
  // No track was added since the last save, yet third receives one. Reusing a document object for
  // other metadata carries its cached tracks along.
  document.PrepareForSave("", 0);
  EXPECT_EQ(TrackCount(third), 1);
  EXPECT_TRUE(third.DoesPropertyExist(kXMP_NS_XMP_MM, "InstanceID"));
}

TEST(DocumentSaving, SaveWithoutChangesWritesNoList) {
  // An item the track writer would not write back (an unknown field) shows
  // whether the property was rewritten.
  SXMPMeta xmp;
  // The array does not exist yet, so the call has to say what kind to create, an unordered one, as
  // well as that the new item is a struct.
  xmp.AppendArrayItem(kDM, "Tracks", kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]", kDM, "frameRate", "f25");
  xmp.SetStructField(kDM, "Tracks[1]", kDM, "unknownField", "kept");

  XMPDocOpsTemporal untouched;
  untouched.OpenXMP(&xmp, "", 0);
  // This document never reads or marks the track list, so the save has nothing to write back.
  untouched.PrepareForSave("", 0);
  EXPECT_TRUE(xmp.DoesStructFieldExist(kDM, "Tracks[1]", kDM, "unknownField"));

  XMPDocOpsTemporal readOnly;
  readOnly.OpenXMP(&xmp, "", 0);
  // Asking for the iterators reads the list into the cache. Reading alone must not mark it as
  // changed, or every document that was merely looked at would be rewritten on save.
  EXPECT_EQ(readOnly.TrackListIteratorEnd() - readOnly.TrackListIteratorBegin(), 1);
  EXPECT_FALSE(readOnly.IsDirty());
  readOnly.PrepareForSave("", 0);
  EXPECT_TRUE(xmp.DoesStructFieldExist(kDM, "Tracks[1]", kDM, "unknownField"));

  // Once marked, the list is written from the cached tracks. The item itself survives, but the
  // field that XMPTrack does not carry is lost.
  readOnly.TrackListChanged();
  readOnly.PrepareForSave("", 0);
  EXPECT_FALSE(xmp.DoesStructFieldExist(kDM, "Tracks[1]", kDM, "unknownField"));
  EXPECT_EQ(TrackCount(xmp), 1);
}

TEST(DocumentSaving, AMarkedListIsWrittenAtEverySaveAndKeepsTheDocumentDirty) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  EXPECT_FALSE(document.IsDirty());
  document.AddTrack("t", TrackOfType("Video"));
  document.TrackListChanged();
  EXPECT_TRUE(document.IsDirty());

  document.PrepareForSave("", 0);
  EXPECT_EQ(TrackCount(xmp), 1);
  // Saving does not clear the mark on a list, so IsDirty cannot tell whether the tracks have been
  // saved since their last change. A change noted with NoteChange behaves differently, as a later
  // test shows.
  EXPECT_TRUE(document.IsDirty());

  // Removing the property behind the document's back makes the second write visible; without it
  // the count would be 1 whether or not the save wrote anything.
  xmp.DeleteProperty(kDM, "Tracks");
  document.PrepareForSave("", 0);
  EXPECT_EQ(TrackCount(xmp), 1) << "the second save writes the tracks again";
  EXPECT_TRUE(document.IsDirty());
}

TEST(DocumentSaving, MarkingIngredientsAndPantryWithoutReadingKeepsWhatTheMetadataHolds) {
  // Two ingredients, one placed reversed and masked, with their pantry
  // entries (one holding a track).
  const std::string composed =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
      " xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
      "<xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID><xmpMM:Ingredients><rdf:Bag>"
      "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>xmp.iid:one</stRef:instanceID>"
      "<stRef:fromPart>time:50f25d100f25</stRef:fromPart><stRef:toPart>time:0d100f25</stRef:toPart>"
      "<stRef:partMapping>linear</stRef:partMapping><stRef:filePath>one.mov</stRef:filePath></rdf:li>"
      "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>xmp.iid:two</stRef:instanceID>"
      "<stRef:fromPart>time:0d3003f30000s1001</stRef:fromPart><stRef:toPart>time:100f25d100f25</stRef:toPart>"
      "<stRef:partMapping>linear-reversed</stRef:partMapping><stRef:maskMarkers>All</stRef:maskMarkers></rdf:li>"
      "</rdf:Bag></xmpMM:Ingredients><xmpMM:Pantry><rdf:Bag>"
      "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>xmp.iid:one</xmpMM:InstanceID><xmpDM:Tracks><rdf:Bag>"
      "<rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>One</xmpDM:trackName><xmpDM:frameRate>f25"
      "</xmpDM:frameRate><xmpDM:markers><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>60"
      "</xmpDM:startTime><xmpDM:name>inside</xmpDM:name></rdf:li></rdf:Seq></xmpDM:markers></rdf:li>"
      "</rdf:Bag></xmpDM:Tracks></rdf:li>"
      "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>xmp.iid:two</xmpMM:InstanceID></rdf:li>"
      "</rdf:Bag></xmpMM:Pantry></rdf:Description></rdf:RDF></x:xmpmeta>";
  SXMPMeta xmp(composed.data(), static_cast<XMP_StringLen>(composed.size()));
  const int ingredients = xmp.CountArrayItems(kXMP_NS_XMP_MM, "Ingredients");
  const int pantry = xmp.CountArrayItems(kXMP_NS_XMP_MM, "Pantry");
  // Fixed counts guard the comparisons below: had the packet not parsed as intended, 0 before and
  // 0 after would pass.
  ASSERT_EQ(ingredients, 2);
  ASSERT_EQ(pantry, 2);

  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  // The lists are marked while nothing has been read into the cache. The save must not take the
  // empty cache for the new content, or both arrays would be wiped.
  document.IngredientListChanged();
  document.PantryListChanged();
  document.PrepareForSave("", 0);
  EXPECT_EQ(xmp.CountArrayItems(kXMP_NS_XMP_MM, "Ingredients"), ingredients);
  EXPECT_EQ(xmp.CountArrayItems(kXMP_NS_XMP_MM, "Pantry"), pantry);
  std::string mask;
  // Equal counts could hide items that lost their fields, so a field of the second ingredient and
  // the nested track of the first pantry entry are checked too.
  EXPECT_TRUE(xmp.GetProperty(kXMP_NS_XMP_MM, "Ingredients[2]/stRef:maskMarkers", &mask, nullptr));
  EXPECT_EQ(mask, "All");
  EXPECT_EQ(xmp.CountArrayItems(kXMP_NS_XMP_MM, "Pantry[1]/xmpDM:Tracks"), 1);
}

TEST(DocumentChanges, ForwardsChangeTrackingToTheToolkit) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  std::string firstInstance;
  // Taken before the save, because the save gives the document a new instance ID and the change
  // queries below need the old one as their starting point.
  ASSERT_TRUE(xmp.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &firstInstance, nullptr));

  document.NoteChange("/metadata");
  EXPECT_TRUE(document.IsDirty());
  document.PrepareForSave("", 0);
  // With no list marked, the save clears the dirty state that NoteChange had set.
  EXPECT_FALSE(document.IsDirty());

  EXPECT_EQ(document.HasPartChanged(firstInstance.c_str(), "/metadata"), 1);
  EXPECT_EQ(document.HasPartChanged(firstInstance.c_str(), "/content"), 0);
  std::vector<const char*> parts = {"/content", "/metadata"};
  // One changed part is enough for the list form: /content has not changed, /metadata has.
  EXPECT_EQ(document.HasPartChanged(firstInstance.c_str(), parts), 1);

  std::string changeID;
  // A null output pointer gives false even though the part has a change ID, as the call with a
  // real string shows.
  EXPECT_FALSE(document.GetPartChangeID("/metadata", nullptr));
  EXPECT_FALSE(document.GetPartChangeID(parts, nullptr));
  ASSERT_TRUE(document.GetPartChangeID("/metadata", &changeID));
  std::string savedInstance;
  xmp.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &savedInstance, nullptr);
  // The change is filed under the instance ID written by the save, not under the one that was
  // current when NoteChange was called.
  EXPECT_EQ(changeID, savedInstance);
  EXPECT_NE(changeID, firstInstance);

  std::vector<const char*> two = {"/content/audio", "/content/video"};
  document.NoteChange(two);
  EXPECT_TRUE(document.IsDirty());

  std::string id;
  XMPDocOpsTemporal::CreateID(&id, "xmp.iid:");
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix. The prefix is 8 characters long, hence the size check that follows.
  EXPECT_EQ(id.rfind("xmp.iid:", 0), 0u);
  EXPECT_GT(id.size(), 8u);
}

TEST(DocumentBranch, SavesTheSourceAndRebindsTheDerivedDocument) {
  SXMPMeta source;
  SXMPMeta derivedMeta;
  SXMPMeta otherMeta;
  XMPDocOpsTemporal document;
  document.NewXMP(&source, "", 0);
  document.AddTrack("t", TrackOfType("Video"));

  XMPDocOpsTemporal derived;
  // Binding to other metadata first shows that the branch replaces an existing handle, which
  // OpenXMP would have kept.
  derived.OpenXMP(&otherMeta, "", 0);
  document.BranchXMP(&derived, &derivedMeta, "", 0);
  EXPECT_EQ(TrackCount(source), 1) << "a dirty source is saved before branching";
  EXPECT_TRUE(source.DoesPropertyExist(kXMP_NS_XMP_MM, "History"));
  EXPECT_TRUE(derivedMeta.DoesPropertyExist(kXMP_NS_XMP_MM, "DerivedFrom"));

  // The derived document now works on derivedMeta, which the branch filled
  // with a copy of the source.
  derived.AddTrack("d", TrackOfType("Audio"));
  derived.PrepareForSave("", 0);
  // One track came with the copy of the source and one was added after the branch. A count of 1
  // would mean that the derived document had not read the copied list before writing.
  EXPECT_EQ(TrackCount(derivedMeta), 2);
  EXPECT_EQ(TrackCount(otherMeta), 0);

  EXPECT_EQ(ErrorIdOf([&] { document.BranchXMP(nullptr, &derivedMeta, "", 0); }), kXMPErr_BadParam);

  XMPDocOpsTemporal unboundDerived;
  unboundDerived.OpenXMP(&otherMeta, "", 0);
  // Null metadata raises no error here, unlike a null derived document. The derived document still
  // loses its binding to otherMeta, so its next track operation fails.
  document.BranchXMP(&unboundDerived, nullptr, "", 0);
  EXPECT_EQ(ErrorIdOf([&] { unboundDerived.DeleteAllTracks(); }), kXMPErr_BadObject);
}

}  // namespace
