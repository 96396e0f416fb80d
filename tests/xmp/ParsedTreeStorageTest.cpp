// A parsed tree keeps its values and child arrays in storage of its own:
// what is copied out of it (clone, duplicate, template, iterator) lives on
// after it is gone, a parse into an existing object replaces that storage
// with the tree, and a parsed tree edited afterwards behaves like one built
// by calls. The in-place reading and expat's reading build the same tree.
// Run under the sanitizers, a node left pointing into freed storage fails.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XMPTestSupport.h"

namespace {

using xmptest::Flatten;

const char* const kNS = "http://ns.example.com/storage/1.0/";

// A packet with every form a property takes: attribute and element values,
// white space values, URIs, structs (attributes, parseType, nested
// description, typed node), arrays of each kind, alt-text out of order,
// qualifiers (xml:lang, attributes beside rdf:resource, rdf:value), and
// escaped text. `extra` is placed inside the description, before the
// properties.
std::string Packet(const std::string& extra = "") {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:s=\"" +
         std::string(kNS) +
         "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    s:attr=\"a &amp; b\" s:long=\"a value long enough to need storage of its own, past any small buffer\">\n" +
         extra +
         "   <s:text>one &lt;two&gt; &#x263A;</s:text>\n"
         "   <s:blank>  \n  </s:blank>\n"
         "   <s:empty/>\n"
         "   <s:uri rdf:resource=\"http://example.com/r\"/>\n"
         "   <s:uriq rdf:resource=\"http://example.com/q\" s:q1=\"v1\" s:q2=\"v2\"/>\n"
         "   <s:fields s:f1=\"1\" s:f2=\"2\"/>\n"
         "   <s:res rdf:parseType=\"Resource\">\n"
         "    <s:a>A</s:a>\n"
         "    <s:b xml:lang=\"EN-us\">B</s:b>\n"
         "   </s:res>\n"
         "   <s:nested><rdf:Description s:x=\"X\"><s:y>Y</s:y></rdf:Description></s:nested>\n"
         "   <s:typed><s:Kind s:k=\"K\"/></s:typed>\n"
         "   <s:valued><rdf:Description><rdf:value>V</rdf:value><s:unit>mm</s:unit></rdf:Description></s:valued>\n"
         "   <dc:title><rdf:Alt>\n"
         "    <rdf:li xml:lang=\"fr\">titre</rdf:li>\n"
         "    <rdf:li xml:lang=\"x-default\">title</rdf:li>\n"
         "   </rdf:Alt></dc:title>\n"
         "   <dc:subject><rdf:Bag><rdf:li>k1</rdf:li><rdf:li>k2</rdf:li><rdf:li/></rdf:Bag></dc:subject>\n"
         "   <s:list><rdf:Seq>\n"
         "    <rdf:li rdf:parseType=\"Resource\"><s:n>1</s:n><s:cues><rdf:Seq>\n"
         "      <rdf:li s:key=\"k\" s:value=\"v\"/></rdf:Seq></s:cues></rdf:li>\n"
         "    <rdf:li><rdf:Description s:n=\"2\"/></rdf:li>\n"
         "   </rdf:Seq></s:list>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

std::unique_ptr<SXMPMeta> Parsed(const std::string& packet) {
  auto meta = std::make_unique<SXMPMeta>();
  meta->ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  return meta;
}

std::string Serialized(const SXMPMeta& meta) {
  std::string out;
  meta.SerializeToBuffer(&out, kXMP_OmitPacketWrapper);
  return out;
}

class ParsedTreeStorageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SXMPMeta::Initialize();
    std::string prefix;
    SXMPMeta::RegisterNamespace(kNS, "s", &prefix);
  }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

TEST_F(ParsedTreeStorageTest, ExpatAndInPlaceReadingsBuildTheSameTree) {
  // A comment sends the packet to expat; without it the in-place reader
  // takes it.
  const auto inPlace = Parsed(Packet());
  const auto byExpat = Parsed(Packet("   <!-- read by expat -->\n"));
  EXPECT_EQ(Flatten(*inPlace), Flatten(*byExpat));
  EXPECT_EQ(Serialized(*inPlace), Serialized(*byExpat));
  // A processing instruction inside a property keeps the white space
  // around it as text, on either reading.
  const auto withPI = Parsed(Packet("   <s:pi> <?keep?> </s:pi>\n"));
  std::string value;
  ASSERT_TRUE(withPI->GetProperty(kNS, "pi", &value, nullptr));
  EXPECT_EQ(value, "  ");
  ASSERT_TRUE(inPlace->GetProperty(kNS, "blank", &value, nullptr));
  EXPECT_EQ(value, "  \n  ");
  ASSERT_TRUE(inPlace->GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", nullptr, &value, nullptr));
  EXPECT_EQ(value, "title");
}

TEST_F(ParsedTreeStorageTest, LargePacketsBuildTheSameTreeEitherWay) {
  // From 4 MiB on, the in-place reader keeps pugixml's nodes in blocks of
  // its own: empty items take many times their bytes in nodes, so these
  // fill several blocks, the later ones larger.
  std::string items;
  for (int i = 0; i < 500000; ++i) items += i % 1000 == 0 ? "<rdf:li>" + std::to_string(i) + "</rdf:li>" : "<rdf:li/>";
  const std::string bag = "   <s:many><rdf:Bag>" + items + "</rdf:Bag></s:many>\n";
  const auto inPlace = Parsed(Packet(bag));
  const auto byExpat = Parsed(Packet(bag + "   <!-- read by expat -->\n"));
  EXPECT_EQ(Flatten(*inPlace), Flatten(*byExpat));
  ASSERT_GT(items.size(), size_t(4) << 20);
  EXPECT_EQ(inPlace->CountArrayItems(kNS, "many"), 500000);
  std::string value;
  ASSERT_TRUE(inPlace->GetArrayItem(kNS, "many", 499001, &value, nullptr));
  EXPECT_EQ(value, "499000");
}

TEST_F(ParsedTreeStorageTest, CopiesOutliveTheParsedTree) {
  const std::string packet = Packet();
  const auto reference = Parsed(packet);
  const auto rows = Flatten(*reference);

  SXMPMeta clone, duplicate, templated, subtree;
  std::vector<xmptest::Row> iterated;
  {
    auto source = Parsed(packet);
    clone = source->Clone();
    SXMPUtils::DuplicateSubtree(*source, &duplicate, "*", "*");
    SXMPUtils::DuplicateSubtree(*source, &subtree, kNS, "list", kNS, "copy");
    SXMPUtils::ApplyTemplate(&templated, *source, kXMPTemplate_AddNewProperties | kXMPTemplate_IncludeInternalProperties);
    SXMPIterator it(*source);
    xmptest::Row r;
    source.reset();  // the iterator's snapshot outlives the tree too
    while (it.Next(&r.ns, &r.path, &r.value, &r.options)) iterated.push_back(r);
  }
  EXPECT_EQ(Flatten(clone), rows);
  EXPECT_EQ(Flatten(duplicate), rows);
  EXPECT_EQ(Flatten(templated), rows);
  EXPECT_EQ(iterated, rows);
  const auto copied = Flatten(subtree, kNS, "copy");
  const auto original = Flatten(*reference, kNS, "list");
  ASSERT_EQ(copied.size(), original.size());
  for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i].value, original[i].value) << original[i].path;
  std::string value;
  ASSERT_TRUE(subtree.GetProperty(kNS, "copy[1]/s:cues[1]/s:key", &value, nullptr));
  EXPECT_EQ(value, "k");
  EXPECT_EQ(Serialized(clone), Serialized(*reference));
}

TEST_F(ParsedTreeStorageTest, ParsingIntoAnObjectReplacesItsStorage) {
  auto meta = Parsed(Packet());
  const SXMPMeta first = meta->Clone();
  const std::string second =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:s=\"" +
      std::string(kNS) + "\" s:only=\"new\"/></rdf:RDF></x:xmpmeta>";
  meta->ParseFromBuffer(second.data(), static_cast<XMP_StringLen>(second.size()));
  const auto rows = Flatten(*meta);
  ASSERT_EQ(rows.size(), 2u);  // the schema and s:only
  EXPECT_EQ(rows[1].value, "new");
  EXPECT_EQ(Flatten(first), Flatten(*Parsed(Packet())));
  // A failed parse leaves the tree and its storage as they were.
  const std::string broken = second.substr(0, second.size() - 5);
  EXPECT_THROW(meta->ParseFromBuffer(broken.data(), static_cast<XMP_StringLen>(broken.size())), XMP_Error);
  EXPECT_EQ(Flatten(*meta), rows);
  // Erasing, or parsing an empty packet, lets the storage go; the object
  // and copies made before stay usable.
  const SXMPMeta kept = meta->Clone();
  meta->Erase();
  EXPECT_TRUE(Flatten(*meta).empty());
  meta->SetProperty(kNS, "after", "erase");
  const std::string again = Packet();
  meta->ParseFromBuffer(again.data(), static_cast<XMP_StringLen>(again.size()));
  meta->ParseFromBuffer("", 0);
  EXPECT_TRUE(Flatten(*meta).empty());
  meta->SetProperty(kNS, "after", "empty");
  EXPECT_EQ(Flatten(kept), rows);
}

TEST_F(ParsedTreeStorageTest, EditsOfAParsedTreeMatchTheSameEditsOfABuiltOne) {
  // The same edits on the parsed tree and on its copy (whose storage is all
  // its own) give the same tree, edits that grow, shrink and rewrite parsed
  // lists and values among them.
  auto parsed = Parsed(Packet());
  SXMPMeta built = parsed->Clone();
  for (SXMPMeta* meta : {parsed.get(), &built}) {
    meta->SetProperty(kNS, "text", "changed");
    meta->SetProperty(kNS, "attr", std::string(100, 'x').c_str());
    for (int i = 0; i < 20; ++i) meta->AppendArrayItem(kXMP_NS_DC, "subject", 0, ("added" + std::to_string(i)).c_str());
    meta->DeleteProperty(kXMP_NS_DC, "subject[1]");
    meta->SetStructField(kNS, "res", kNS, "c", "C");
    meta->DeleteStructField(kNS, "res", kNS, "a");
    meta->SetQualifier(kNS, "text", kNS, "note", "n");
    meta->SetLocalizedText(kXMP_NS_DC, "title", "", "de", "Titel");
    meta->SetProperty(kNS, "list[1]/s:cues[1]/s:key", "k2");
    meta->AppendArrayItem(kNS, "list[1]/s:cues", 0, nullptr, kXMP_PropValueIsStruct);
    meta->SetProperty(kNS, "list[1]/s:cues[2]/s:key", "k3");
    meta->DeleteProperty(kNS, "nested");
  }
  EXPECT_EQ(Flatten(*parsed), Flatten(built));
  const std::string serialized = Serialized(*parsed);
  parsed.reset();
  EXPECT_EQ(Serialized(built), serialized);
}

}  // namespace
