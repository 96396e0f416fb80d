// Properties, paths, arrays, qualifiers, handles and the error path of the
// client templates.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "XMPTestSupport.h"

namespace {

// Exercises the SXMPMeta and SXMPUtils client templates on trees held in memory: a value is
// written through one family of calls and read back through another, usually a composed path, so
// that stored value, option bits and path syntax are checked against each other. The namespace
// registry is the state the tests share, and the fixture fills it before the first of them runs.
// Expected errors mostly go through ErrorId, which turns a thrown XMP_Error into its id. The array
// and qualifier tests also serialize the tree, parse the packet and compare both flattened forms.
constexpr const char* kNS_Test = "http://example.com/ns/test/1.0/";

// Initialization and registration happen once for the suite, not once per test, and nothing is
// unregistered in between. A namespace one test registers can therefore be seen by tests that run
// after it, so new tests should use URIs and prefixes of their own.
class MetaTest : public ::testing::Test {
 protected:
  // Initialize has to come before any other toolkit call, the registration included.
  // NamespaceRegistry relies on "tst" being taken here already.
  static void SetUpTestSuite() {
    SXMPMeta::Initialize();
    SXMPMeta::RegisterNamespace(kNS_Test, "tst", nullptr);
  }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

// Returns 0 when f does not throw, so a missing error shows up as a mismatch with the expected id.
// Only XMP_Error is caught; another exception type leaves the helper and fails the test. The
// checks inside the handler are EXPECTs, so the id is returned even if one of them fails.
XMP_Int32 ErrorId(const std::function<void()>& f) {
  try {
    f();
  } catch (const XMP_Error& e) {
    EXPECT_FALSE(e.IsNotified());
    EXPECT_STRNE(e.GetErrMsg(), "");
    return e.GetID();
  }
  return 0;
}

TEST_F(MetaTest, SimplePropertiesAndMissingOnes) {
  SXMPMeta meta;
  std::string value;
  // The odd start value shows that a failed lookup leaves the output alone. Starting from 0 would
  // prove nothing, since 0 is also what a plain simple property reports.
  XMP_OptionBits options = 99;
  EXPECT_FALSE(meta.GetProperty(kXMP_NS_XMP, "CreatorTool", &value, &options));
  EXPECT_EQ(options, 99u);
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_XMP, "CreatorTool"));
  meta.DeleteProperty(kXMP_NS_XMP, "CreatorTool");  // absent: no error
  meta.SetProperty(kXMP_NS_XMP, "CreatorTool", "Tool <1> & \"2\"");
  // Written by bare name and read with the schema prefix: both spellings must reach the same node.
  ASSERT_TRUE(meta.GetProperty(kXMP_NS_XMP, "xmp:CreatorTool", &value, &options));
  EXPECT_EQ(value, "Tool <1> & \"2\"");
  EXPECT_EQ(options, 0u);
  // Null outputs turn the call into an existence check.
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_XMP, "CreatorTool", nullptr, nullptr));
  meta.SetProperty(kXMP_NS_XMP, "Link", "http://example.com/", kXMP_PropValueIsURI);
  meta.GetProperty(kXMP_NS_XMP, "Link", &value, &options);
  EXPECT_EQ(options, kXMP_PropValueIsURI);
  meta.DeleteProperty(kXMP_NS_XMP, "CreatorTool");
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_XMP, "CreatorTool"));
}

TEST_F(MetaTest, StructFieldsCreateParents) {
  SXMPMeta meta;
  // DerivedFrom does not exist yet, so this one call has to create the struct node as well as the
  // field in it.
  meta.SetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID", "xmp.iid:1");
  XMP_OptionBits options = 0;
  ASSERT_TRUE(meta.GetProperty(kXMP_NS_XMP_MM, "DerivedFrom", nullptr, &options));
  EXPECT_EQ(options, kXMP_PropValueIsStruct);
  std::string value;
  EXPECT_TRUE(meta.GetStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID", &value, 0));
  EXPECT_EQ(value, "xmp.iid:1");
  // The same field by its full path: parent, slash, then the field name with its own namespace's
  // prefix.
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_XMP_MM, "xmpMM:DerivedFrom/stRef:instanceID", &value, 0));
  EXPECT_TRUE(meta.DoesStructFieldExist(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID"));
  meta.DeleteStructField(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID");
  EXPECT_FALSE(meta.DoesStructFieldExist(kXMP_NS_XMP_MM, "DerivedFrom", kXMP_NS_XMP_ResourceRef, "instanceID"));
  // A field of a simple property is a path error.
  meta.SetProperty(kXMP_NS_XMP, "Label", "x");
  EXPECT_EQ(ErrorId([&] { meta.SetStructField(kXMP_NS_XMP, "Label", kXMP_NS_XMP, "f", "v"); }), kXMPErr_BadXPath);
}

TEST_F(MetaTest, ArraysOfEachForm) {
  // Asking for a more specific form implies the more general ones. Requesting only the alternate
  // bit, for example, stores array, ordered and alternate together.
  const struct {
    XMP_OptionBits requested, stored;
  } forms[] = {
      {kXMP_PropValueIsArray, kXMP_PropValueIsArray},
      {kXMP_PropArrayIsOrdered, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered},
      {kXMP_PropArrayIsAlternate, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered | kXMP_PropArrayIsAlternate},
      {kXMP_PropArrayIsAltText, kXMP_PropArrayFormMask | kXMP_PropValueIsArray},
  };
  for (const auto& form : forms) {
    SXMPMeta meta;
    // A missing array counts as 0 items and is not an error, unlike a property that exists but is
    // no array, checked at the end of this test.
    EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 0);
    // Only the append that creates the array needs a form; the later ones pass 0 and take the
    // array as it is.
    meta.AppendArrayItem(kXMP_NS_DC, "subject", form.requested, "one");
    meta.AppendArrayItem(kXMP_NS_DC, "subject", 0, "two");
    // A struct item carries no value of its own, hence the null; the next call gives it a field.
    meta.AppendArrayItem(kXMP_NS_DC, "subject", 0, nullptr, kXMP_PropValueIsStruct);
    meta.SetStructField(kXMP_NS_DC, "subject[3]", kXMP_NS_XMP, "Label", "in item");
    XMP_OptionBits options = 0;
    meta.GetProperty(kXMP_NS_DC, "subject", nullptr, &options);
    EXPECT_EQ(options, form.stored);
    EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 3);
    std::string value;
    EXPECT_TRUE(meta.GetArrayItem(kXMP_NS_DC, "subject", 2, &value, &options));
    EXPECT_EQ(value, "two");
    EXPECT_TRUE(meta.GetArrayItem(kXMP_NS_DC, "subject", kXMP_ArrayLastItem, nullptr, &options));
    EXPECT_EQ(options, kXMP_PropValueIsStruct);
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "dc:subject[last()]/xmp:Label", &value, 0));
    EXPECT_EQ(value, "in item");
    // Reading one past the end returns false rather than throwing.
    EXPECT_FALSE(meta.GetArrayItem(kXMP_NS_DC, "subject", 4, &value, 0));
    meta.SetArrayItem(kXMP_NS_DC, "subject", 1, "first");
    // Index 4 on a three-item array is the one position past the end that a write may use, and it
    // appends.
    meta.SetArrayItem(kXMP_NS_DC, "subject", 4, "appended");
    EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 4);
    // Removing "two" moves the struct item from position 3 to 2, which the option bits read next
    // confirm.
    meta.DeleteArrayItem(kXMP_NS_DC, "subject", 2);
    meta.GetArrayItem(kXMP_NS_DC, "subject", 2, nullptr, &options);
    EXPECT_EQ(options, kXMP_PropValueIsStruct);

    // Written and read back, the form survives (alt-text needs xml:lang on
    // every item, which this array lacks).
    if (form.requested == kXMP_PropArrayIsAltText) continue;
    std::string packet;
    meta.SerializeToBuffer(&packet);
    SXMPMeta back(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
    EXPECT_EQ(xmptest::Flatten(back), xmptest::Flatten(meta)) << packet;
  }
  // A fresh object without the array: appending with form 0 has nothing to go by and is refused.
  SXMPMeta meta;
  EXPECT_EQ(ErrorId([&] { meta.AppendArrayItem(kXMP_NS_DC, "subject", 0, "x"); }), kXMPErr_BadOptions);
  meta.SetProperty(kXMP_NS_DC, "format", "x");
  EXPECT_EQ(ErrorId([&] { meta.CountArrayItems(kXMP_NS_DC, "format"); }), kXMPErr_BadXPath);
}

TEST_F(MetaTest, QualifiersAndLocalizedText) {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_DC, "source", "camera");
  // The note is set before xml:lang on purpose, so the order checked below cannot simply be the
  // order of insertion.
  meta.SetQualifier(kXMP_NS_DC, "source", kNS_Test, "note", "q-value");
  meta.SetQualifier(kXMP_NS_DC, "source", kXMP_NS_XML, "lang", "en-GB");
  XMP_OptionBits options = 0;
  meta.GetProperty(kXMP_NS_DC, "source", nullptr, &options);
  // xml:lang sets a bit of its own in addition to the general qualifier bit.
  EXPECT_EQ(options, kXMP_PropHasQualifiers | kXMP_PropHasLang);
  std::string value;
  EXPECT_TRUE(meta.GetQualifier(kXMP_NS_DC, "source", kNS_Test, "note", &value, &options));
  EXPECT_EQ(value, "q-value");
  EXPECT_EQ(options, kXMP_PropIsQualifier);
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "dc:source/?xml:lang", &value, nullptr));
  EXPECT_EQ(value, "en-GB");
  // xml:lang comes first among the qualifiers.
  const auto rows = xmptest::Flatten(meta, kXMP_NS_DC, "source");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].path, "dc:source/?xml:lang");
  EXPECT_EQ(rows[2].path, "dc:source/?tst:note");
  // Setting a qualifier does not create the property it would belong to.
  EXPECT_EQ(ErrorId([&] { meta.SetQualifier(kXMP_NS_DC, "missing", kNS_Test, "q", "v"); }), kXMPErr_BadXPath);

  meta.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", "Title");
  meta.SetLocalizedText(kXMP_NS_DC, "title", "de", "de-DE", "Titel");
  std::string lang;
  // No item is de-AT, so the generic language "de" selects the de-DE item, and lang reports the
  // language actually found.
  EXPECT_TRUE(meta.GetLocalizedText(kXMP_NS_DC, "title", "de", "de-AT", &lang, &value, nullptr));
  EXPECT_EQ(lang, "de-DE");
  EXPECT_EQ(value, "Titel");
  // Neither a generic language nor an fr-FR item is there to match, so the x-default text is
  // returned.
  EXPECT_TRUE(meta.GetLocalizedText(kXMP_NS_DC, "title", "", "fr-FR", &lang, &value, nullptr));
  EXPECT_EQ(value, "Title");
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "dc:title[xml:lang='de-DE']", &value, &options));
  EXPECT_EQ(options, kXMP_PropHasQualifiers | kXMP_PropHasLang);

  std::string packet;
  meta.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
  SXMPMeta back(packet.c_str(), static_cast<XMP_StringLen>(packet.size()));
  EXPECT_EQ(xmptest::Flatten(back), xmptest::Flatten(meta)) << packet;
}

TEST_F(MetaTest, PathErrors) {
  SXMPMeta meta;
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropValueIsArray, "a");
  // Each path is tried on a read and on a write. A well-formed path to an absent node makes
  // GetProperty return false, so an error here comes from the path or namespace itself. The
  // eleven-digit index does not fit in 32 bits.
  const struct {
    const char* ns;
    const char* path;
    XMP_Int32 id;
  } cases[] = {
      {kXMP_NS_DC, "", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[0]", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[x]", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[1", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[99999999999]", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject//dc:x", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject/", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject/noprefix", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject/1dc:x", kXMPErr_BadXPath},
      {kXMP_NS_DC, "xmp:Label", kXMPErr_BadXPath},  // prefix of another schema
      {kXMP_NS_DC, "dc:a b", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject[dc:x=unquoted]", kXMPErr_BadXPath},
      {kXMP_NS_DC, "dc:subject/nosuch:x", kXMPErr_BadSchema},
      {"http://example.com/unregistered/", "x:y", kXMPErr_BadSchema},
      {"", "dc:subject", kXMPErr_BadSchema},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorId([&] { meta.GetProperty(c.ns, c.path, nullptr, nullptr); }), c.id) << c.path;
    EXPECT_EQ(ErrorId([&] { meta.SetProperty(c.ns, c.path, "v"); }), c.id) << c.path;
  }
  // Index steps create only the next item of an existing array.
  EXPECT_EQ(ErrorId([&] { meta.SetProperty(kXMP_NS_DC, "dc:subject[3]", "v"); }), kXMPErr_BadXPath);
  // Still one item: neither the refused cases above nor the write to index 3 added anything.
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 1);
  // With one item present, index 2 is the next one and may be created.
  meta.SetProperty(kXMP_NS_DC, "dc:subject[2]", "v");
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 2);
  // Values XML cannot carry are refused, the tree stays as it was.
  EXPECT_EQ(ErrorId([&] { meta.SetProperty(kXMP_NS_DC, "format", "a\x01" "b"); }), kXMPErr_BadValue);
  // 0xC3 opens a two-byte UTF-8 sequence, but "(" is 0x28 and lies outside the continuation range
  // 0x80 to 0xBF.
  EXPECT_EQ(ErrorId([&] { meta.SetProperty(kXMP_NS_DC, "format", "bad \xC3("); }), kXMPErr_BadUnicode);
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_DC, "format"));
}

TEST_F(MetaTest, NamespaceRegistry) {
  std::string text;
  EXPECT_TRUE(SXMPMeta::GetNamespaceURI("xmpDM", &text));
  EXPECT_EQ(text, kXMP_NS_DM);
  EXPECT_TRUE(SXMPMeta::GetNamespacePrefix(kXMP_NS_XMP_ResourceEvent, &text));
  EXPECT_EQ(text, "stEvt");
  EXPECT_FALSE(SXMPMeta::GetNamespaceURI("nosuchprefix", &text));
  // The setup bound "tst" to kNS_Test, so the new URI gets another prefix. False says the
  // suggestion was not used, and text receives the prefix that was assigned.
  EXPECT_FALSE(SXMPMeta::RegisterNamespace("http://example.com/other/", "tst", &text));
  EXPECT_NE(text, "tst");
  std::string uri;
  EXPECT_TRUE(SXMPMeta::GetNamespaceURI(text.c_str(), &uri));
  EXPECT_EQ(uri, "http://example.com/other/");
  // An XML name cannot start with a digit, so this could not serve as a prefix.
  EXPECT_EQ(ErrorId([] { SXMPMeta::RegisterNamespace("http://example.com/x/", "1bad", nullptr); }), kXMPErr_BadParam);
}

TEST_F(MetaTest, CopiesShareAndClonesDoNot) {
  // Allocated on the heap so that it can be destroyed while the other handles are still in use.
  auto* original = new SXMPMeta();
  original->SetProperty(kXMP_NS_XMP, "Label", "one");
  SXMPMeta shared(*original);
  SXMPMeta assigned;
  assigned = *original;
  SXMPMeta clone = original->Clone();
  // Changed only after the copies were made: the copy and the assigned object must see "two", the
  // clone must keep "one".
  original->SetProperty(kXMP_NS_XMP, "Label", "two");
  std::string value;
  shared.GetProperty(kXMP_NS_XMP, "Label", &value, nullptr);
  EXPECT_EQ(value, "two");
  assigned.GetProperty(kXMP_NS_XMP, "Label", &value, nullptr);
  EXPECT_EQ(value, "two");
  clone.GetProperty(kXMP_NS_XMP, "Label", &value, nullptr);
  EXPECT_EQ(value, "one");
  delete original;  // the other handles stay valid
  shared.SetProperty(kXMP_NS_XMP, "Rating", "3");
  EXPECT_TRUE(assigned.DoesPropertyExist(kXMP_NS_XMP, "Rating"));
  // Erasing through one handle empties the tree for the others that share it; the clone has its
  // own.
  assigned.Erase();
  EXPECT_FALSE(shared.DoesPropertyExist(kXMP_NS_XMP, "Label"));
  EXPECT_TRUE(clone.DoesPropertyExist(kXMP_NS_XMP, "Label"));
  assigned = assigned;  // self-assignment keeps the tree
  EXPECT_EQ(assigned.CountArrayItems(kXMP_NS_DC, "subject"), 0);
}

TEST_F(MetaTest, ErrorReachesCallerThroughResultRecord) {
  // The C boundary reports through the record and never throws.
  WXMP_Result raw;
  // Preset to a value that is not the expected id, so the check below proves the call wrote the
  // field.
  raw.int32Result = 77;
  SXMPMeta meta;
  WXMPMeta_GetProperty_1(meta.GetInternalRef(), kXMP_NS_DC, "dc:x[", nullptr, nullptr, nullptr, &raw);
  ASSERT_NE(raw.errMessage, nullptr);
  // The error id travels in the same field as ordinary integer results; a non-null errMessage is
  // what marks it as an error.
  EXPECT_EQ(raw.int32Result, static_cast<XMP_Uns32>(kXMPErr_BadXPath));
  // The template turns it into XMP_Error with id, message, not notified.
  try {
    meta.ParseFromBuffer("<x:xmpmeta xmlns:x='adobe:ns:meta/'><unclosed>", kXMP_UseNullTermination);
    FAIL() << "no error";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadXML);
    EXPECT_NE(std::string(e.GetErrMsg()).find("line 1"), std::string::npos) << e.GetErrMsg();
    EXPECT_FALSE(e.IsNotified());
  }
  // Null outputs of the utilities are checked before the call.
  try {
    SXMPUtils::DuplicateSubtree(meta, nullptr, kXMP_NS_DC, "x");
    FAIL() << "no error";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
    EXPECT_STREQ(e.GetErrMsg(), "Null output SXMPMeta pointer");
  }
  try {
    SXMPUtils::ApplyTemplate(nullptr, meta, 0);
    FAIL() << "no error";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
    EXPECT_STREQ(e.GetErrMsg(), "Null working SXMPMeta pointer");
  }
}

TEST_F(MetaTest, ComposedPaths) {
  std::string path;
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, "Tracks", 3, &path);
  EXPECT_EQ(path, "Tracks[3]");
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, "xmpDM:Tracks", kXMP_ArrayLastItem, &path);
  EXPECT_EQ(path, "xmpDM:Tracks[last()]");
  // path is input and output at once, so the composed text must be complete before the string it
  // was read from is overwritten.
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, path.c_str(), kXMP_NS_DM, "markers", &path);
  EXPECT_EQ(path, "xmpDM:Tracks[last()]/xmpDM:markers");
  SXMPUtils::ComposeQualifierPath(kXMP_NS_DC, "dc:title[1]", kXMP_NS_XML, "lang", &path);
  EXPECT_EQ(path, "dc:title[1]/?xml:lang");
  // Array indexes start at 1, so 0 is a bad parameter; kXMP_ArrayLastItem is the special value
  // accepted above.
  EXPECT_EQ(ErrorId([&] { SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, "Tracks", 0, &path); }), kXMPErr_BadParam);
  EXPECT_EQ(ErrorId([&] { SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, "Tracks", kXMP_NS_DM, "a b", &path); }),
            kXMPErr_BadXPath);
}

}  // namespace
