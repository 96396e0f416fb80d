// DuplicateSubtree, ApplyTemplate and the iterator options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XMPTestSupport.h"

namespace {

using xmptest::Flatten;

// Builds the shared source tree: two simple properties, an array with one item and a struct inside
// an array, one in each of four schemas. The schemas come out of the iterator in the order they
// are first set here (xmpMM, xmp, dc, xmpDM), so reordering these calls breaks the row numbers in
// the iterator test.
SXMPMeta Sample() {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP_MM, "InstanceID", "xmp.iid:A");
  meta.SetProperty(kXMP_NS_XMP, "Label", "red");
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropValueIsArray, "k1");
  // Neither the array nor its first item exists yet. This one call makes both, and the iterator
  // test later sees Tracks flagged as an array and Tracks[1] as a struct.
  meta.SetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "trackName", "T", 0);
  return meta;
}

// Reduces the rows of Flatten to their paths, in visiting order. Schema nodes have an empty path,
// so they show up as "" in the result.
std::vector<std::string> Paths(const SXMPMeta& meta, const char* ns, const char* path, XMP_OptionBits options) {
  std::vector<std::string> paths;
  for (const auto& row : Flatten(meta, ns, path, options)) paths.push_back(row.path);
  return paths;
}

TEST(DuplicateSubtreeTest, WholeTopLevelBecomesStructAndBack) {
  SXMPMeta::Initialize();
  const SXMPMeta source = Sample();
  SXMPMeta doc;
  doc.SetProperty(kXMP_NS_XMP, "Label", "doc");
  // An empty struct as the first item, so that Pantry[1] is already there as a destination for the
  // copy.
  doc.AppendArrayItem(kXMP_NS_XMP_MM, "Pantry", kXMP_PropValueIsArray, nullptr, kXMP_PropValueIsStruct);
  // The "*" pair takes the whole top level of the source. Properties of four schemas thus become
  // fields of one struct, each keeping its own namespace: dc:subject ends up as
  // Pantry[1]/dc:subject.
  SXMPUtils::DuplicateSubtree(source, &doc, "*", "*", kXMP_NS_XMP_MM, "Pantry[1]");
  std::string value;
  EXPECT_TRUE(doc.GetProperty(kXMP_NS_XMP_MM, "Pantry[1]/xmpMM:InstanceID", &value, nullptr));
  EXPECT_EQ(value, "xmp.iid:A");
  EXPECT_TRUE(doc.GetProperty(kXMP_NS_XMP_MM, "Pantry[1]/dc:subject[1]", &value, nullptr));
  EXPECT_TRUE(doc.GetProperty(kXMP_NS_XMP_MM, "Pantry[1]/xmpDM:Tracks[1]/xmpDM:trackName", &value, nullptr));
  // Both trees have a Label, "red" in the source and "doc" here, so the value tells whether the
  // copy leaked to the top level.
  doc.GetProperty(kXMP_NS_XMP, "Label", &value, nullptr);
  EXPECT_EQ(value, "doc");  // the top level of doc is not touched
  // A new item (count + 1) is created as needed.
  SXMPUtils::DuplicateSubtree(source, &doc, "*", "*", kXMP_NS_XMP_MM, "Pantry[2]");
  EXPECT_EQ(doc.CountArrayItems(kXMP_NS_XMP_MM, "Pantry"), 2);

  // Struct -> top level gives back the source's properties.
  SXMPMeta extracted;
  // In this direction each field goes back to the schema of its own namespace. The comparison
  // covers namespaces, values, options and the order of the rows, not just the set of names.
  SXMPUtils::DuplicateSubtree(doc, &extracted, kXMP_NS_XMP_MM, "Pantry[1]", "*", "*");
  EXPECT_EQ(Flatten(extracted), Flatten(source));

  // Top level -> struct with delete-existing replaces the item's fields.
  SXMPMeta small;
  // Rating occurs neither in the source nor in Pantry[1], so anything else found after the copy is
  // a leftover.
  small.SetProperty(kXMP_NS_XMP, "Rating", "5");
  SXMPUtils::DuplicateSubtree(small, &doc, "*", "*", kXMP_NS_XMP_MM, "Pantry[1]", kXMP_DeleteExisting);
  // The two options list the direct fields only, by bare name. A single entry proves both that
  // Rating arrived and that the four earlier fields are gone.
  EXPECT_EQ(Paths(doc, kXMP_NS_XMP_MM, "Pantry[1]", kXMP_IterJustChildren | kXMP_IterJustLeafName),
            std::vector<std::string>{"xmp:Rating"});
  // ... and top level -> top level with delete-existing empties the target.
  SXMPUtils::DuplicateSubtree(small, &extracted, "*", "*", "*", "*", kXMP_DeleteExisting);
  EXPECT_EQ(Flatten(extracted), Flatten(small));
}

TEST(DuplicateSubtreeTest, PropertyToPropertyAndErrors) {
  const SXMPMeta source = Sample();
  SXMPMeta dest;
  // Without a destination namespace and path, the copy goes to the same place in the other tree.
  // That schema is then the only one in dest, so its full listing must equal the source's listing
  // of that schema alone.
  SXMPUtils::DuplicateSubtree(source, &dest, kXMP_NS_DM, "Tracks");
  EXPECT_EQ(Flatten(dest), Flatten(source, kXMP_NS_DM));
  // Only the root of the copy gets a new namespace and name. The field below it stays in xmpDM,
  // which is why it is read back with that namespace.
  SXMPUtils::DuplicateSubtree(source, &dest, kXMP_NS_DM, "Tracks[1]", kXMP_NS_XMP, "Copy");
  std::string value;
  EXPECT_TRUE(dest.GetStructField(kXMP_NS_XMP, "Copy", kXMP_NS_DM, "trackName", &value, nullptr));
  EXPECT_EQ(value, "T");
  // Copy onto itself (same tree, overlapping paths).
  SXMPMeta self = Sample();
  // The destination lies inside the first item of the array being copied. The copy has to work
  // from the array as it was before the call, or it would run into the part it is adding;
  // Tracks[1] then holds trackName and an inner array with its own trackName.
  SXMPUtils::DuplicateSubtree(self, &self, kXMP_NS_DM, "Tracks", kXMP_NS_DM, "Tracks[1]/xmpDM:inner");
  EXPECT_TRUE(self.GetProperty(kXMP_NS_DM, "Tracks[1]/xmpDM:inner[1]/xmpDM:trackName", &value, nullptr));

  // Runs a call and turns the XMP_Error it throws into its ID. A call that throws nothing gives 0,
  // which differs from the errors expected below, so an unexpected success fails the check too.
  const auto id = [&](auto f) {
    try {
      f();
    } catch (const XMP_Error& e) {
      return e.GetID();
    }
    return 0;
  };
  EXPECT_EQ(id([&] { SXMPUtils::DuplicateSubtree(source, &dest, kXMP_NS_XMP, "Missing"); }), kXMPErr_BadXPath);
  // Label is a simple value and has no fields that could become top-level properties.
  EXPECT_EQ(id([&] { SXMPUtils::DuplicateSubtree(source, &dest, kXMP_NS_XMP, "Label", "*", "*"); }), kXMPErr_BadXPath);
  // "*" as the schema goes with "*" as the property; a property name beside it is a bad parameter,
  // not a bad path.
  EXPECT_EQ(id([&] { SXMPUtils::DuplicateSubtree(source, &dest, "*", "Label"); }), kXMPErr_BadParam);
}

// Runs each action on a fresh working tree, since ApplyTemplate changes it in place. Label,
// Rating, InstanceID and Info/a are in both trees, format and Info/b only in the template,
// Nickname only in the working tree, so each action shows what it adds, replaces, removes and
// leaves alone.
TEST(ApplyTemplateTest, Actions) {
  SXMPMeta templ;
  templ.SetProperty(kXMP_NS_XMP, "Label", "template");
  // The empty value separates two actions: plain replacing copies it over the "4", while the
  // delete-empty variant removes the property.
  templ.SetProperty(kXMP_NS_XMP, "Rating", "");
  templ.SetProperty(kXMP_NS_DC, "format", "video/mp4");
  templ.SetProperty(kXMP_NS_XMP_MM, "InstanceID", "xmp.iid:T");
  templ.SetStructField(kXMP_NS_DM, "Info", kXMP_NS_DM, "a", "ta");
  templ.SetStructField(kXMP_NS_DM, "Info", kXMP_NS_DM, "b", "tb");

  const auto working = [] {
    SXMPMeta w;
    w.SetProperty(kXMP_NS_XMP, "Label", "mine");
    w.SetProperty(kXMP_NS_XMP, "Rating", "4");
    w.SetProperty(kXMP_NS_XMP, "Nickname", "only here");
    w.SetProperty(kXMP_NS_XMP_MM, "InstanceID", "xmp.iid:W");
    w.SetStructField(kXMP_NS_DM, "Info", kXMP_NS_DM, "a", "wa");
    return w;
  };
  // Gives a marker for a missing property, so that it can be told from one that is present with an
  // empty value.
  const auto get = [](const SXMPMeta& m, const char* ns, const char* path) {
    std::string v;
    return m.GetProperty(ns, path, &v, nullptr) ? v : std::string("<absent>");
  };

  SXMPMeta w = working();
  SXMPUtils::ApplyTemplate(&w, templ, kXMPTemplate_AddNewProperties);
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Label"), "mine");
  EXPECT_EQ(get(w, kXMP_NS_DC, "format"), "video/mp4");
  EXPECT_EQ(get(w, kXMP_NS_DM, "Info/xmpDM:a"), "wa");
  EXPECT_EQ(get(w, kXMP_NS_DM, "Info/xmpDM:b"), "tb");  // structs merge field by field
  EXPECT_EQ(get(w, kXMP_NS_XMP_MM, "InstanceID"), "xmp.iid:W");

  w = working();
  // Replacing changes only what the working tree already has: Label takes the template's value,
  // but format is not created.
  SXMPUtils::ApplyTemplate(&w, templ, kXMPTemplate_ReplaceExistingProperties);
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Label"), "template");
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Rating"), "");
  EXPECT_EQ(get(w, kXMP_NS_DC, "format"), "<absent>");
  EXPECT_EQ(get(w, kXMP_NS_DM, "Info/xmpDM:a"), "ta");
  EXPECT_EQ(get(w, kXMP_NS_XMP_MM, "InstanceID"), "xmp.iid:W");  // internal: untouched

  w = working();
  SXMPUtils::ApplyTemplate(&w, templ, kXMPTemplate_ReplaceWithDeleteEmpty);
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Rating"), "<absent>");

  w = working();
  // Clearing removes what the template does not name and copies no values, so Nickname goes while
  // Label stays "mine".
  SXMPUtils::ApplyTemplate(&w, templ, kXMPTemplate_ClearUnnamedProperties);
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Nickname"), "<absent>");
  EXPECT_EQ(get(w, kXMP_NS_XMP, "Label"), "mine");
  EXPECT_EQ(get(w, kXMP_NS_XMP_MM, "InstanceID"), "xmp.iid:W");

  w = working();
  // The extra option lifts the exception for internal properties, and InstanceID is now replaced
  // like the others.
  SXMPUtils::ApplyTemplate(&w, templ,
                           kXMPTemplate_ReplaceExistingProperties | kXMPTemplate_IncludeInternalProperties);
  EXPECT_EQ(get(w, kXMP_NS_XMP_MM, "InstanceID"), "xmp.iid:T");
}

TEST(IteratorTest, WholeTreeAndOptions) {
  SXMPMeta meta = Sample();
  meta.SetQualifier(kXMP_NS_XMP, "Label", kXMP_NS_XML, "lang", "en");
  const auto rows = Flatten(meta);
  std::vector<std::string> paths;
  for (const auto& r : rows) paths.push_back(r.path);
  // The walk is depth first: a schema, its property, that property's qualifier or children, then
  // the next schema. Each "" is a schema node, at rows 0, 2, 5 and 8, and the row numbers checked
  // below count from this list.
  const std::vector<std::string> expected = {"",
                                             "xmpMM:InstanceID",
                                             "",
                                             "xmp:Label",
                                             "xmp:Label/?xml:lang",
                                             "",
                                             "dc:subject",
                                             "dc:subject[1]",
                                             "",
                                             "xmpDM:Tracks",
                                             "xmpDM:Tracks[1]",
                                             "xmpDM:Tracks[1]/xmpDM:trackName"};
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(rows[0].options, kXMP_SchemaNode);
  // With its path empty, a schema row can only be told apart by its namespace.
  EXPECT_EQ(rows[0].ns, kXMP_NS_XMP_MM);
  EXPECT_EQ(rows[4].options, kXMP_PropIsQualifier);
  EXPECT_EQ(rows[9].options, kXMP_PropValueIsArray);
  EXPECT_EQ(rows[10].options, kXMP_PropValueIsStruct);
  EXPECT_EQ(rows[11].value, "T");

  // The start node itself is left out when just the children are asked for.
  EXPECT_EQ(Paths(meta, kXMP_NS_DM, "Tracks[1]", kXMP_IterJustChildren),
            std::vector<std::string>{"xmpDM:Tracks[1]/xmpDM:trackName"});
  // The leaf name of an array item is its bare index, "[1]", without the name of the array.
  EXPECT_EQ(Paths(meta, kXMP_NS_DM, "Tracks", kXMP_IterJustLeafName),
            (std::vector<std::string>{"xmpDM:Tracks", "[1]", "xmpDM:trackName"}));
  EXPECT_EQ(Paths(meta, kXMP_NS_DM, "Tracks[1]", kXMP_IterJustChildren | kXMP_IterJustLeafName),
            std::vector<std::string>{"xmpDM:trackName"});
  EXPECT_EQ(Paths(meta, "", "", kXMP_IterJustChildren).size(), 4u);  // the schemas
  // The language qualifier of Label is one level further down and so is not listed.
  EXPECT_EQ(Paths(meta, kXMP_NS_XMP, "", kXMP_IterJustChildren), std::vector<std::string>{"xmp:Label"});
  EXPECT_EQ(Paths(meta, kXMP_NS_XMP, "", kXMP_IterOmitQualifiers), (std::vector<std::string>{"", "xmp:Label"}));
  // The schema, the array and the struct all have something below them, which leaves just the
  // field.
  EXPECT_EQ(Paths(meta, kXMP_NS_DM, "", kXMP_IterJustLeafNodes),
            std::vector<std::string>{"xmpDM:Tracks[1]/xmpDM:trackName"});
  // A start path that does not exist gives an empty walk, not an error.
  EXPECT_TRUE(Paths(meta, kXMP_NS_DM, "Missing", 0).empty());

  // The snapshot does not see later changes; Skip jumps over subtrees.
  SXMPIterator it(meta);
  meta.Erase();
  std::string path;
  ASSERT_TRUE(it.Next(nullptr, &path));  // xmpMM schema
  // Passes over what lies below the xmpMM schema. Without it the next path would be
  // xmpMM:InstanceID, not the empty path of the next schema.
  it.Skip(kXMP_IterSkipSubtree);
  ASSERT_TRUE(it.Next(nullptr, &path));
  EXPECT_EQ(path, "");  // the xmp schema
  ASSERT_TRUE(it.Next(nullptr, &path));
  EXPECT_EQ(path, "xmp:Label");
  // Drops the rest of the current level together with what is below Label, so its qualifier,
  // otherwise next in line, is not visited either.
  it.Skip(kXMP_IterSkipSiblings);
  ASSERT_TRUE(it.Next(nullptr, &path));
  EXPECT_EQ(path, "");  // the dc schema
}

}  // namespace
