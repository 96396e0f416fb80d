// Document operations of the toolkit: IDs, history events, change tracking,
// the tri-state part queries, branching and the error paths.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "xmptoolkit/XMP.h"

namespace {

const char* const kMM = kXMP_NS_XMP_MM;
const char* const kEvt = kXMP_NS_XMP_ResourceEvent;
const char* const kRef = kXMP_NS_XMP_ResourceRef;

// The found flag of GetProperty is dropped, so callers get just a string and cannot tell a missing
// property from an empty one. A test that needs presence has to ask DoesPropertyExist, as the
// branch test does.
std::string Prop(const SXMPMeta& meta, const char* ns, const char* path) {
  std::string value;
  meta.GetProperty(ns, path, &value, nullptr);
  return value;
}

// History is an array of structs, so the path of the item is composed first and the field is then
// read from it in the event namespace. Indexes start at 1, oldest event first: after NewXMP, index
// 1 is the "created" event.
std::string EventField(const SXMPMeta& meta, XMP_Index index, const char* field) {
  std::string item, value;
  SXMPUtils::ComposeArrayItemPath(kMM, "xmpMM:History", index, &item);
  meta.GetStructField(kMM, item.c_str(), kEvt, field, &value, nullptr);
  return value;
}

// text has the shape of pattern, where 'x' stands for a character of class
// and every other character for itself.
bool HasShape(const std::string& text, const std::string& pattern, int (*isClass)(int)) {
  // With equal lengths the loop can use one index for both texts, and a text that merely starts
  // with the right shape is refused.
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast matters because std::isdigit has undefined behaviour for a negative char, which a
    // byte above 0x7F can be.
    if (pattern[i] == 'x' ? !isClass(static_cast<unsigned char>(text[i])) : text[i] != pattern[i]) return false;
  }
  return true;
}

// Upper-case hex digits are refused, so an ID holding "A" to "F" fails the match.
int IsLowerHex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }
int IsDigit(int c) { return std::isdigit(c); }

// The prefix is compared first because substr throws when its start lies past the end; an id
// shorter than the prefix already fails the comparison and never gets there. An empty prefix
// compares zero characters and leaves the entire id to be a GUID of 36 characters.
bool MatchesID(const std::string& id, const char* prefix) {
  const std::string p(prefix);
  return id.compare(0, p.size(), p) == 0 &&
         HasShape(id.substr(p.size()), "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", &IsLowerHex);
}

// Lets a test write the parts as a braced list. The vector lives until NoteChange has returned,
// and its size supplies the count, so the two cannot disagree.
void Note(SXMPDocOps& doc, std::vector<const char*> parts) {
  doc.NoteChange(parts.data(), static_cast<XMP_Index>(parts.size()));
}

// Used as a snapshot: comparing the text from before and after a call shows a change anywhere in
// the tree, not just in the properties a test thought of.
std::string Serialized(const SXMPMeta& meta) {
  std::string out;
  meta.SerializeToBuffer(&out, kXMP_OmitPacketWrapper);
  return out;
}

// Runs call and expects an XMP_Error with this id and a message that is not empty. The checks are
// non-fatal, so one failing call does not hide the results of those after it; an exception of
// another type passes through to GoogleTest.
template <class F>
void ExpectXMPError(XMP_Int32 id, F&& call) {
  try {
    call();
    ADD_FAILURE() << "no XMP_Error raised, expected id " << id;
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), id) << e.GetErrMsg();
    EXPECT_STRNE(e.GetErrMsg(), "");
  }
}

// Brackets each test with its own Initialize and Terminate. The application name is set here
// because the tests compare it with the softwareAgent field of the events.
class DocOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SXMPMeta::Initialize();
    SXMPDocOps::SetAppName("qelchrono docops test");
  }
  void TearDown() override { SXMPMeta::Terminate(); }
};

TEST_F(DocOpsTest, CreateIDAppendsAGuidToThePrefix) {
  std::string a, b;
  EXPECT_TRUE(SXMPDocOps::CreateID("xmp.iid:", &a));
  EXPECT_TRUE(SXMPDocOps::CreateID("xmp.iid:", &b));
  EXPECT_TRUE(MatchesID(a, "xmp.iid:")) << a;
  EXPECT_NE(a, b);
  // A null prefix acts as an empty one. The string still holds the earlier ID, so the match below
  // also proves that it is replaced and not appended to.
  EXPECT_TRUE(SXMPDocOps::CreateID(nullptr, &a));
  EXPECT_TRUE(MatchesID(a, "")) << a;
}

TEST_F(DocOpsTest, NewXMPGivesFreshIDsAndACreatedEvent) {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "dc:format", "video/mp4");
  // A stale ID is planted so that the checks below show it being replaced, not merely filled in
  // when missing.
  meta.SetProperty(kMM, "xmpMM:DocumentID", "old");
  SXMPDocOps doc;
  doc.NewXMP(&meta, "video/mp4");

  const std::string did = Prop(meta, kMM, "xmpMM:DocumentID");
  const std::string iid = Prop(meta, kMM, "xmpMM:InstanceID");
  EXPECT_TRUE(MatchesID(did, "xmp.did:")) << did;
  EXPECT_TRUE(MatchesID(iid, "xmp.iid:")) << iid;
  // A document that starts here is its own original. Compare BranchXMP, where the original stays
  // that of the source.
  EXPECT_EQ(Prop(meta, kMM, "xmpMM:OriginalDocumentID"), did);
  ASSERT_EQ(meta.CountArrayItems(kMM, "xmpMM:History"), 1);
  EXPECT_EQ(EventField(meta, 1, "action"), "created");
  EXPECT_EQ(EventField(meta, 1, "instanceID"), iid);
  EXPECT_EQ(EventField(meta, 1, "softwareAgent"), "qelchrono docops test");
  // The shape fixes a UTC time in whole seconds, 20 characters long; a fraction or a zone offset
  // such as "+01:00" would fail. Ranges are not checked, so month 99 would pass.
  EXPECT_TRUE(HasShape(EventField(meta, 1, "when"), "xxxx-xx-xxTxx:xx:xxZ", &IsDigit)) << EventField(meta, 1, "when");
  EXPECT_EQ(Prop(meta, kXMP_NS_XMP, "xmp:MetadataDate"), EventField(meta, 1, "when"));
  EXPECT_EQ(Prop(meta, kXMP_NS_DC, "dc:format"), "video/mp4");  // other properties stay
  EXPECT_FALSE(doc.IsDirty());
}

TEST_F(DocOpsTest, OpenXMPTakesTheDocumentAsItIs) {
  SXMPMeta meta;
  // The tree has an InstanceID but no DocumentID and no history, so the snapshot comparison would
  // reveal it if opening filled in either of them.
  meta.SetProperty(kMM, "xmpMM:InstanceID", "xmp.iid:given");
  const std::string before = Serialized(meta);
  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  EXPECT_FALSE(doc.IsDirty());
  doc.PrepareForSave("");  // clean: nothing happens
  EXPECT_EQ(Serialized(meta), before);
}

TEST_F(DocOpsTest, NoteChangeAndIsDirtyReportTheNotedParts) {
  SXMPMeta meta;
  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  Note(doc, {"/metadata", "/content/audio"});
  // Noting a part twice keeps one entry, so the count below is 2 and not 3, in the order of first
  // mention.
  Note(doc, {"/metadata"});
  XMP_Index count = 0;
  XMP_StringPtr* reasons = nullptr;
  EXPECT_TRUE(doc.IsDirty(&count, &reasons));
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(reasons[0], "/metadata");
  EXPECT_STREQ(reasons[1], "/content/audio");
  EXPECT_TRUE(doc.IsDirty());

  doc.NoteChange(nullptr, 0);  // no names: the whole document
  EXPECT_TRUE(doc.IsDirty(&count, &reasons));
  // The "/" joins the two earlier parts and does not replace them, although it covers both.
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(reasons[2], "/");

  doc.OpenXMP(&meta, "");  // binding again drops the noted changes
  // A null pointer for the reasons is accepted, and the count is written even when the answer is
  // false: it still held 3 from the call above.
  EXPECT_FALSE(doc.IsDirty(&count, nullptr));
  EXPECT_EQ(count, 0);
}

TEST_F(DocOpsTest, TwoSavesEachAddASavedEventAndClearTheDirtyState) {
  SXMPMeta meta;
  SXMPDocOps doc;
  doc.NewXMP(&meta, "");
  const std::string iid0 = Prop(meta, kMM, "xmpMM:InstanceID");

  Note(doc, {"/metadata", "/content"});
  doc.PrepareForSave("");
  EXPECT_FALSE(doc.IsDirty());
  const std::string iid1 = Prop(meta, kMM, "xmpMM:InstanceID");
  EXPECT_TRUE(MatchesID(iid1, "xmp.iid:"));
  EXPECT_NE(iid1, iid0);
  ASSERT_EQ(meta.CountArrayItems(kMM, "xmpMM:History"), 2);
  EXPECT_EQ(EventField(meta, 2, "action"), "saved");
  EXPECT_EQ(EventField(meta, 2, "instanceID"), iid1);
  // The noted parts end up in one field, joined by ";" in the order they were noted.
  // HasPartChanged later answers from such lists.
  EXPECT_EQ(EventField(meta, 2, "changed"), "/metadata;/content");
  EXPECT_EQ(EventField(meta, 2, "softwareAgent"), "qelchrono docops test");
  EXPECT_EQ(Prop(meta, kXMP_NS_XMP, "xmp:MetadataDate"), EventField(meta, 2, "when"));
  EXPECT_EQ(Prop(meta, kXMP_NS_XMP, "xmp:ModifyDate"), EventField(meta, 2, "when"));

  doc.PrepareForSave("");  // clean now: no third event
  EXPECT_EQ(meta.CountArrayItems(kMM, "xmpMM:History"), 2);

  Note(doc, {"/content/audio"});
  doc.PrepareForSave("");
  ASSERT_EQ(meta.CountArrayItems(kMM, "xmpMM:History"), 3);
  // The list starts afresh after a save: the parts of the second event do not come back in the
  // third.
  EXPECT_EQ(EventField(meta, 3, "changed"), "/content/audio");
  EXPECT_EQ(EventField(meta, 3, "instanceID"), Prop(meta, kMM, "xmpMM:InstanceID"));
  EXPECT_NE(Prop(meta, kMM, "xmpMM:InstanceID"), iid1);
}

TEST_F(DocOpsTest, SaveOfADocumentWithoutIDsCreatesThem) {
  SXMPMeta meta;
  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  Note(doc, {"/metadata"});
  doc.PrepareForSave("");
  const std::string did = Prop(meta, kMM, "xmpMM:DocumentID");
  EXPECT_TRUE(MatchesID(did, "xmp.did:"));
  EXPECT_EQ(Prop(meta, kMM, "xmpMM:OriginalDocumentID"), did);
  // Making the missing IDs adds no event of its own, so the history holds just the one for this
  // save.
  EXPECT_EQ(meta.CountArrayItems(kMM, "xmpMM:History"), 1);
}

// History: created (iid0) -> saved "/content/audio" (iid1) -> saved "/metadata" (iid2).
class PartHistoryTest : public DocOpsTest {
 protected:
  // The base SetUp has to run first, since NewXMP needs the initialized toolkit and the
  // application name. The InstanceID is read after each step because the next save replaces it.
  void SetUp() override {
    DocOpsTest::SetUp();
    doc.NewXMP(&meta, "");
    iid0 = Prop(meta, kMM, "xmpMM:InstanceID");
    Note(doc, {"/content/audio"});
    doc.PrepareForSave("");
    iid1 = Prop(meta, kMM, "xmpMM:InstanceID");
    Note(doc, {"/metadata"});
    doc.PrepareForSave("");
    iid2 = Prop(meta, kMM, "xmpMM:InstanceID");
  }
  // Asks about a single part. The one-element array only has to live for the duration of the call.
  XMP_TriState Changed(const std::string& prev, const char* part) {
    XMP_StringPtr parts[] = {part};
    return doc.HasPartChanged(prev.c_str(), parts, 1);
  }
  SXMPMeta meta;
  SXMPDocOps doc;
  std::string iid0, iid1, iid2;
};

TEST_F(PartHistoryTest, HasPartChangedAnswersFromTheHistoryAfterTheInstance) {
  // prev is a pointer because the IDs are made at run time in SetUp; the strings it points to
  // outlive the loop.
  struct Case {
    const std::string* prev;
    const char* part;
    XMP_TriState expected;
  };
  const std::string unknown = "xmp.iid:unknown";
  const std::string empty;
  // After iid0 come the events for "/content/audio" and "/metadata", after iid1 only the one for
  // "/metadata", after iid2 none. Paths are compared by whole steps, so "/content" covers
  // "/content/audio" but "/contents" does not match. An instance that the history does not hold
  // gives Maybe, since No would be a claim without evidence.
  const Case cases[] = {
      {&iid0, "/content/audio", kXMPTS_Yes},  {&iid0, "/content", kXMPTS_Yes},  // prefix of a noted part
      {&iid0, "/content/audio/left", kXMPTS_Yes},                              // noted part is a prefix
      {&iid0, "/", kXMPTS_Yes},               {&iid0, "/contents", kXMPTS_No},  // not a path prefix
      {&iid0, "/content/video", kXMPTS_No},   {&iid1, "/content", kXMPTS_No},
      {&iid1, "/metadata", kXMPTS_Yes},       {&iid2, "/", kXMPTS_No},  // nothing after the newest
      {&unknown, "/metadata", kXMPTS_Maybe},  {&empty, "/metadata", kXMPTS_Maybe},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Changed(*c.prev, c.part), c.expected) << *c.prev << " " << c.part;
  }
  // One changed part is enough: "/content/video" has no event after iid1, but "/metadata" does.
  XMP_StringPtr two[] = {"/content/video", "/metadata"};
  EXPECT_EQ(doc.HasPartChanged(iid1.c_str(), two, 2), kXMPTS_Yes);
  EXPECT_EQ(doc.HasPartChanged(iid1.c_str(), nullptr, 0), kXMPTS_Yes);  // count 0 = "/"
}

TEST_F(PartHistoryTest, UnknowableHistoriesAnswerMaybe) {
  // An event without stEvt:changed after the instance.
  meta.AppendArrayItem(kMM, "xmpMM:History", 0, nullptr, kXMP_PropValueIsStruct);
  meta.SetStructField(kMM, "xmpMM:History[last()]", kEvt, "action", "saved");
  meta.SetStructField(kMM, "xmpMM:History[last()]", kEvt, "instanceID", "xmp.iid:other-program");
  // The InstanceID is kept equal to that of the newest event, so the missing stEvt:changed is the
  // one reason for doubt here. A differing InstanceID is a separate case, tested below.
  meta.SetProperty(kMM, "xmpMM:InstanceID", "xmp.iid:other-program");
  // The only event after iid2 does not say what it changed, so neither Yes nor No can be given.
  EXPECT_EQ(Changed(iid2, "/content"), kXMPTS_Maybe);
  EXPECT_EQ(Changed(iid0, "/content"), kXMPTS_Yes);  // a known change still wins

  // A save that wrote no event at all: the InstanceID moved on.
  meta.SetProperty(kMM, "xmpMM:InstanceID", "xmp.iid:silent-save");
  // No event follows this instance, which alone would mean No, as for iid2 in the test above. The
  // InstanceID no longer matches the newest event, though, so a change may have gone unrecorded.
  EXPECT_EQ(Changed("xmp.iid:other-program", "/content"), kXMPTS_Maybe);
}

TEST_F(PartHistoryTest, GetPartChangeIDGivesTheNewestChangingEvent) {
  std::string id;
  XMP_StringPtr content[] = {"/content"};
  // The newest event, iid2, notes only "/metadata", so the search goes back to iid1, whose
  // "/content/audio" lies under "/content".
  EXPECT_TRUE(doc.GetPartChangeID(content, 1, &id));
  EXPECT_EQ(id, iid1);
  // With several parts the newest event that touches one of them decides: iid2 for "/metadata"
  // wins over iid1 for "/content".
  XMP_StringPtr metadata[] = {"/metadata", "/content"};
  EXPECT_TRUE(doc.GetPartChangeID(metadata, 2, &id));
  EXPECT_EQ(id, iid2);
  XMP_StringPtr other[] = {"/other"};  // only the "created" event changed it
  EXPECT_TRUE(doc.GetPartChangeID(other, 1, &id));
  EXPECT_EQ(id, iid0);
  // The ID may be left out when only the answer matters.
  EXPECT_TRUE(doc.GetPartChangeID(content, 1, nullptr));

  SXMPMeta bare;
  SXMPDocOps bareDoc;
  bareDoc.OpenXMP(&bare, "");
  // A marker value shows that a false answer leaves the caller's string alone.
  id = "untouched";
  EXPECT_FALSE(bareDoc.GetPartChangeID(content, 1, &id));
  EXPECT_EQ(id, "untouched");
}

TEST_F(DocOpsTest, EnsureIDsExistCreatesOnlyMissingIDs) {
  SXMPMeta meta;
  meta.SetProperty(kMM, "xmpMM:DocumentID", "xmp.did:kept");
  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  EXPECT_TRUE(doc.EnsureIDsExist());
  EXPECT_EQ(Prop(meta, kMM, "xmpMM:DocumentID"), "xmp.did:kept");
  // The missing original is taken from the DocumentID already present, not from a new GUID.
  EXPECT_EQ(Prop(meta, kMM, "xmpMM:OriginalDocumentID"), "xmp.did:kept");
  EXPECT_TRUE(MatchesID(Prop(meta, kMM, "xmpMM:InstanceID"), "xmp.iid:"));
  EXPECT_FALSE(doc.EnsureIDsExist());
  // Creating IDs does not count as a noted change. A later PrepareForSave would therefore add no
  // event unless something is noted as well.
  EXPECT_FALSE(doc.IsDirty());
}

TEST_F(DocOpsTest, BranchXMPMakesADerivedDocument) {
  SXMPMeta source;
  source.SetProperty(kXMP_NS_DC, "dc:format", "audio/wav");
  SXMPDocOps doc;
  doc.NewXMP(&source, "");
  const std::string before = Serialized(source);
  const std::string sourceDID = Prop(source, kMM, "xmpMM:DocumentID");
  const std::string sourceIID = Prop(source, kMM, "xmpMM:InstanceID");

  SXMPMeta derived;
  // This title must be gone afterwards: branching replaces the target tree and does not merge into
  // it.
  derived.SetProperty(kXMP_NS_DC, "dc:title", "replaced");
  SXMPDocOps derivedDoc;
  doc.BranchXMP(&derivedDoc, &derived, "");

  EXPECT_EQ(Serialized(source), before);  // the source stays as it was
  const std::string did = Prop(derived, kMM, "xmpMM:DocumentID");
  const std::string iid = Prop(derived, kMM, "xmpMM:InstanceID");
  EXPECT_TRUE(MatchesID(did, "xmp.did:"));
  EXPECT_NE(did, sourceDID);
  EXPECT_NE(iid, sourceIID);
  // The original points to the first document of the line, while DerivedFrom below names the
  // direct parent. They agree on the DocumentID here because the source is itself an original.
  EXPECT_EQ(Prop(derived, kMM, "xmpMM:OriginalDocumentID"), sourceDID);
  EXPECT_EQ(Prop(derived, kXMP_NS_DC, "dc:format"), "audio/wav");
  EXPECT_FALSE(derived.DoesPropertyExist(kXMP_NS_DC, "dc:title"));
  std::string value;
  EXPECT_TRUE(derived.GetStructField(kMM, "xmpMM:DerivedFrom", kRef, "instanceID", &value, nullptr));
  EXPECT_EQ(value, sourceIID);
  EXPECT_TRUE(derived.GetStructField(kMM, "xmpMM:DerivedFrom", kRef, "documentID", &value, nullptr));
  EXPECT_EQ(value, sourceDID);
  // Two events: the "created" one copied from the source, and "derived" added by the branch.
  ASSERT_EQ(derived.CountArrayItems(kMM, "xmpMM:History"), 2);
  EXPECT_EQ(EventField(derived, 2, "action"), "derived");
  EXPECT_EQ(EventField(derived, 2, "instanceID"), iid);

  // The derived document tracks its own changes on derived.
  EXPECT_FALSE(derivedDoc.IsDirty());
  Note(derivedDoc, {"/content"});
  derivedDoc.PrepareForSave("");
  EXPECT_EQ(derived.CountArrayItems(kMM, "xmpMM:History"), 3);
  // The source keeps its single event, which shows that the two histories share no storage.
  EXPECT_EQ(source.CountArrayItems(kMM, "xmpMM:History"), 1);
}

TEST_F(DocOpsTest, BranchXMPWithoutDerivedMetaBindsAPrivateTree) {
  SXMPMeta source;
  SXMPDocOps doc;
  doc.NewXMP(&source, "");
  const std::string before = Serialized(source);
  SXMPDocOps derivedDoc;
  doc.BranchXMP(&derivedDoc, nullptr, "");
  EXPECT_EQ(Serialized(source), before);
  std::string id;
  // With no derived tree to read, the test can only question derivedDoc. The part "/" matches any
  // event, so the newest one answers.
  XMP_StringPtr all[] = {"/"};
  EXPECT_TRUE(derivedDoc.GetPartChangeID(all, 1, &id));  // the "derived" event
  EXPECT_NE(id, Prop(source, kMM, "xmpMM:InstanceID"));
  EXPECT_EQ(derivedDoc.HasPartChanged(id.c_str(), all, 1), kXMPTS_No);
  Note(derivedDoc, {"/metadata"});
  derivedDoc.PrepareForSave("");
  // The save added an event for "/metadata" after id, which turns the earlier No into Yes.
  EXPECT_EQ(derivedDoc.HasPartChanged(id.c_str(), all, 1), kXMPTS_Yes);
  EXPECT_EQ(Serialized(source), before);
}

TEST_F(DocOpsTest, TheDocumentKeepsItsOwnHandleOnTheMetadata) {
  auto* meta = new SXMPMeta();
  SXMPDocOps doc;
  doc.NewXMP(meta, "");
  SXMPDocOps copy(doc);  // shares the document object
  // From here on the document has to live on its own reference to the tree; a borrowed pointer
  // would dangle in the calls below.
  delete meta;
  Note(copy, {"/metadata"});
  EXPECT_TRUE(doc.IsDirty());
  doc.PrepareForSave("");
  // The change was noted through copy and saved through doc. Both see the same dirty state in each
  // direction, so neither holds a list of its own.
  EXPECT_FALSE(copy.IsDirty());
  XMP_StringPtr all[] = {"/"};
  std::string id;
  EXPECT_TRUE(doc.GetPartChangeID(all, 1, &id));
}

// Two kinds of misuse are kept apart: BadObject for a document that was never bound, BadParam for
// an unusable argument. Null metadata counts as BadParam even on an unbound object.
TEST_F(DocOpsTest, MisuseRaisesClearErrors) {
  SXMPDocOps unbound;
  SXMPMeta meta;
  XMP_StringPtr part[] = {"/metadata"};
  std::string id;
  ExpectXMPError(kXMPErr_BadParam, [&] { unbound.NewXMP(nullptr, ""); });
  ExpectXMPError(kXMPErr_BadParam, [&] { unbound.OpenXMP(nullptr, ""); });
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.PrepareForSave(""); });
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.NoteChange(part, 1); });
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.HasPartChanged("x", part, 1); });
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.GetPartChangeID(part, 1, &id); });
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.EnsureIDsExist(); });
  SXMPDocOps other;
  // The target and the tree are both valid here, so the unbound source is the only thing left to
  // complain about.
  ExpectXMPError(kXMPErr_BadObject, [&] { unbound.BranchXMP(&other, &meta, ""); });
  // Unlike the calls above, IsDirty accepts an unbound document and reports it as unchanged.
  EXPECT_FALSE(unbound.IsDirty());

  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  // Null with count 0 means the whole document; null with any other count is an error.
  ExpectXMPError(kXMPErr_BadParam, [&] { doc.NoteChange(nullptr, 2); });
  // The valid name stands before the null one, so the final IsDirty check also proves that a
  // refused list is not noted in part.
  XMP_StringPtr withNull[] = {"/metadata", nullptr};
  ExpectXMPError(kXMPErr_BadParam, [&] { doc.NoteChange(withNull, 2); });
  ExpectXMPError(kXMPErr_BadParam, [&] { doc.HasPartChanged(nullptr, part, 1); });
  ExpectXMPError(kXMPErr_BadParam, [&] { doc.BranchXMP(nullptr, &meta, ""); });
  // 0xC3 opens a two-byte UTF-8 sequence and needs a continuation byte from 0x80 to 0xBF; "(" is
  // 0x28.
  ExpectXMPError(kXMPErr_BadUnicode, [&] { SXMPDocOps::SetAppName("bad \xC3("); });
  EXPECT_FALSE(doc.IsDirty());  // failed calls noted nothing
}

TEST_F(DocOpsTest, AHistoryThatIsNoArrayStopsTheSaveUnchanged) {
  SXMPMeta meta;
  meta.SetProperty(kMM, "xmpMM:History", "not an array");
  SXMPDocOps doc;
  doc.OpenXMP(&meta, "");
  Note(doc, {"/metadata"});
  const std::string before = Serialized(meta);
  ExpectXMPError(kXMPErr_BadXMP, [&] { doc.PrepareForSave(""); });
  // The failed save must not leave new IDs or dates behind. The document also stays dirty, so the
  // noted change is not lost.
  EXPECT_EQ(Serialized(meta), before);
  EXPECT_TRUE(doc.IsDirty());
  XMP_StringPtr part[] = {"/metadata"};
  // A history that cannot be read gives Maybe for a query, where the save raised an error.
  EXPECT_EQ(doc.HasPartChanged("xmp.iid:x", part, 1), kXMPTS_Maybe);
}

}  // namespace
