// Bulk marker read and write: named fields and cue points, the extension
// that carries everything else, hostile records and the error paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "xmp/MarkerBulk.h"

namespace {

using qelchrono::DMO_MarkerInfo;
using qelchrono::MarkerTextView;
using qelchrono::ReadMarkerInfos;
using qelchrono::SetMarkerText;
using qelchrono::WriteMarkerInfos;

const char* const kDM = kXMP_NS_DM;
// XMP array indexes count from 1 while the record vectors count from 0, so markers[0] in a test is
// the node markers[1] under this path.
const char* const kMarkers = "xmpDM:Tracks[1]/xmpDM:markers";

// Marker 1 carries what no record field holds: a private namespace (simple
// and struct fields), a language qualifier, an empty named field, a URI
// value, an extra field in a cue point, fields in an order of its own.
// Marker 2 has every named field, in the order a write puts them.
const char kPacket[] = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmpDM="http://ns.adobe.com/xmp/1.0/DynamicMedia/"
    xmlns:priv="http://example.com/ns/private/1.0/">
 <xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType="Resource">
  <xmpDM:trackName>Cues</xmpDM:trackName>
  <xmpDM:markers><rdf:Seq>
   <rdf:li>
    <rdf:Description priv:origin="import">
     <xmpDM:startTime>100</xmpDM:startTime>
     <priv:rating>5</priv:rating>
     <xmpDM:name xml:lang="fr">D&#xE9;but</xmpDM:name>
     <xmpDM:comment></xmpDM:comment>
     <priv:info rdf:parseType="Resource"><priv:a>1</priv:a><priv:b>2</priv:b></priv:info>
     <xmpDM:cuePointParams><rdf:Seq>
      <rdf:li rdf:parseType="Resource"><xmpDM:key>k1</xmpDM:key><priv:note>n</priv:note><xmpDM:value>v1</xmpDM:value></rdf:li>
      <rdf:li rdf:parseType="Resource"><xmpDM:key>k2</xmpDM:key><xmpDM:value>v2</xmpDM:value></rdf:li>
     </rdf:Seq></xmpDM:cuePointParams>
     <xmpDM:target rdf:resource="http://example.com/target"/>
    </rdf:Description>
   </rdf:li>
   <rdf:li rdf:parseType="Resource">
    <xmpDM:startTime>200</xmpDM:startTime>
    <xmpDM:duration>50</xmpDM:duration>
    <xmpDM:comment>a comment</xmpDM:comment>
    <xmpDM:name>Chapter 2</xmpDM:name>
    <xmpDM:location>file:///a.wav</xmpDM:location>
    <xmpDM:target>t</xmpDM:target>
    <xmpDM:type>Chapter</xmpDM:type>
    <xmpDM:cuePointType>Event</xmpDM:cuePointType>
    <xmpDM:speaker>Ann</xmpDM:speaker>
    <xmpDM:probability>0.5</xmpDM:probability>
    <xmpDM:cuePointParams><rdf:Seq>
     <rdf:li rdf:parseType="Resource"><xmpDM:key>marker_guid</xmpDM:key><xmpDM:value>g</xmpDM:value></rdf:li>
    </rdf:Seq></xmpDM:cuePointParams>
    <xmpDM:guid>0f8fad5b-d9cb-469f-a165-70867728950e</xmpDM:guid>
   </rdf:li>
  </rdf:Seq></xmpDM:markers>
 </rdf:li></rdf:Bag></xmpDM:Tracks>
</rdf:Description></rdf:RDF></x:xmpmeta>)";

// Every node of a subtree with its path, value and option bits, in order.
std::vector<std::string> Nodes(const SXMPMeta& meta, const char* ns = "", const char* path = "") {
  // With the default empty namespace and path the iterator walks the whole object; with a path it
  // starts at that node itself, which is therefore the first entry. The option bits are part of
  // each line so that a lost qualifier flag, URI flag or array form shows up even where path and
  // value stay the same.
  std::vector<std::string> out;
  SXMPIterator it(meta, ns, path);
  std::string nodeNS, nodePath, value;
  XMP_OptionBits options = 0;
  while (it.Next(&nodeNS, &nodePath, &value, &options)) {
    out.push_back(nodePath + " = '" + value + "' " + std::to_string(options));
  }
  return out;
}

std::string Serialized(const SXMPMeta& meta) {
  std::string out;
  // Leaving out the packet wrapper keeps its padding out of the text, so comparisons see the
  // metadata alone.
  meta.SerializeToBuffer(&out, kXMP_OmitPacketWrapper);
  return out;
}

// Runs the call and passes only if it raises an XMP_Error with this id. ADD_FAILURE records a
// failure without leaving the function, and an exception of another type is not caught here, so it
// reaches the test framework and fails the test there.
template <class F>
void ExpectXMPError(XMP_Int32 id, F&& call) {
  try {
    call();
    ADD_FAILURE() << "no XMP_Error raised, expected id " << id;
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), id) << e.GetErrMsg();
  }
}

// GoogleTest builds a new fixture object for each test, so every test starts from a freshly parsed
// kPacket and may overwrite its markers freely.
class MarkerBulkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SXMPMeta::Initialize();
    // The size of the array includes the terminating NUL, which is no part of the packet.
    meta.ParseFromBuffer(kPacket, sizeof kPacket - 1);
  }
  void TearDown() override { SXMPMeta::Terminate(); }
  SXMPMeta meta;
};

TEST_F(MarkerBulkTest, ReadGivesEveryNamedFieldAndCuePoint) {
  std::vector<DMO_MarkerInfo> markers(3);  // emptied by the read
  ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &markers));
  ASSERT_EQ(markers.size(), 2u);
  const DMO_MarkerInfo& m = markers[1];
  // The pairs hold addresses of fields inside markers[1], so the vector must not be resized or
  // read into again before the loop below has run.
  const std::pair<const XMP_MarkerText*, const char*> expected[] = {
      {&m.startTime, "200"}, {&m.duration, "50"},      {&m.comment, "a comment"}, {&m.name, "Chapter 2"},
      {&m.location, "file:///a.wav"}, {&m.target, "t"}, {&m.type, "Chapter"},    {&m.cuePointType, "Event"},
      {&m.speaker, "Ann"},   {&m.probability, "0.5"},  {&m.guid, "0f8fad5b-d9cb-469f-a165-70867728950e"}};
  for (const auto& e : expected) EXPECT_EQ(MarkerTextView(*e.first), e.second);
  ASSERT_EQ(m.cuePoints.size(), 1u);
  EXPECT_EQ(MarkerTextView(m.cuePoints[0].key), "marker_guid");
  EXPECT_EQ(MarkerTextView(m.cuePoints[0].value), "g");
  EXPECT_EQ(m.extension, nullptr);  // nothing beyond the named fields

  const DMO_MarkerInfo& foreign = markers[0];
  EXPECT_EQ(MarkerTextView(foreign.startTime), "100");
  // The character reference &#xE9; in the packet arrives as the two UTF-8 bytes C3 A9. The literal
  // is split because the b of "but" is a hex digit and would otherwise be taken into the escape
  // before it.
  EXPECT_EQ(MarkerTextView(foreign.name), "D\xC3\xA9" "but");
  // A value given as rdf:resource reads as plain text here. That it is a URI does not show in the
  // text, so a write has to get it back from the extension.
  EXPECT_EQ(MarkerTextView(foreign.target), "http://example.com/target");
  EXPECT_EQ(MarkerTextView(foreign.comment), "");  // empty: absent from the record
  ASSERT_EQ(foreign.cuePoints.size(), 2u);
  EXPECT_EQ(MarkerTextView(foreign.cuePoints[0].value), "v1");
  EXPECT_EQ(MarkerTextView(foreign.cuePoints[1].key), "k2");
  EXPECT_NE(foreign.extension, nullptr);
  // extensionPtr is the plain address of what the shared pointer holds, and the two agree after a
  // read.
  EXPECT_EQ(foreign.extension.get(), foreign.extensionPtr);

  // The texts are views into the object's own storage.
  std::string name;
  meta.GetProperty(kDM, "xmpDM:Tracks[1]/xmpDM:markers[2]/xmpDM:name", &name, nullptr);
  EXPECT_EQ(MarkerTextView(m.name), name);
}

TEST_F(MarkerBulkTest, ReadAndWriteBackLosesNothing) {
  const char* priv = "http://example.com/ns/private/1.0/";
  const std::string m1 = "xmpDM:Tracks[1]/xmpDM:markers[1]";
  // Qualifiers at four depths, namely the marker, its cue list, one cue point and one key. No
  // named field can hold them, so they come back only if the extension carries them at each of
  // these levels.
  meta.SetQualifier(kDM, m1.c_str(), priv, "q", "on the marker");
  meta.SetQualifier(kDM, (m1 + "/xmpDM:cuePointParams").c_str(), priv, "q", "on the cue list");
  meta.SetQualifier(kDM, (m1 + "/xmpDM:cuePointParams[2]").c_str(), priv, "q", "on a cue point");
  meta.SetQualifier(kDM, (m1 + "/xmpDM:cuePointParams[2]/xmpDM:key").c_str(), priv, "q", "on a key");
  const std::vector<std::string> before = Nodes(meta);
  const std::string serializedBefore = Serialized(meta);
  std::vector<DMO_MarkerInfo> markers;
  ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &markers));
  WriteMarkerInfos(&meta, kDM, kMarkers, markers);  // texts point into the array being replaced
  // The node list shows which path, value or option differs, and the serialized text confirms the
  // result as a whole.
  EXPECT_EQ(Nodes(meta), before);
  EXPECT_EQ(Serialized(meta), serializedBefore);

  // Into another object, at a path under another schema.
  SXMPMeta other;
  std::vector<DMO_MarkerInfo> again;
  // The records are read anew because the write above replaced the array that the texts in the
  // first vector pointed into.
  ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &again));
  const char* pantryPath = "xmpMM:Pantry[1]/xmpDM:Tracks[1]/xmpDM:markers";
  // The target object starts out empty, so this write also has to make the Pantry item and the
  // track that lead to the array.
  WriteMarkerInfos(&other, kXMP_NS_XMP_MM, pantryPath, again);
  std::vector<std::string> copied = Nodes(other, kXMP_NS_XMP_MM, pantryPath);
  std::vector<std::string> original = Nodes(meta, kDM, kMarkers);
  ASSERT_EQ(copied.size(), original.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    // The two paths differ by their Pantry prefix, so each line is compared from its first " = "
    // on, which leaves the value and the option bits.
    EXPECT_EQ(copied[i].substr(copied[i].find(" = ")), original[i].substr(original[i].find(" = ")));
  }
  std::vector<DMO_MarkerInfo> fromPantry;
  EXPECT_TRUE(ReadMarkerInfos(other, kXMP_NS_XMP_MM, pantryPath, &fromPantry));
  EXPECT_EQ(fromPantry.size(), 2u);
}

TEST_F(MarkerBulkTest, EditedRecordsKeepTheirExtraDataAroundTheEdits) {
  std::vector<DMO_MarkerInfo> markers;
  ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &markers));
  // A record keeps a view of its text and no copy, so the string needs a name and must live until
  // the write is done. The literal on the line after next lasts as long as the program.
  const std::string newName = "Renamed";
  SetMarkerText(&markers[0].name, newName);
  SetMarkerText(&markers[0].comment, "now filled");
  // Marker 1 had two cue points, the first with a private note that is kept in the extension. Once
  // the list is cleared, that leftover must not bring the list back, which the DoesPropertyExist
  // check below confirms.
  markers[0].cuePoints.clear();
  std::swap(markers[0], markers[1]);  // the extension travels with its record
  WriteMarkerInfos(&meta, kDM, kMarkers, markers);

  // After the swap the edited record is the second in the vector, so it is written as markers[2],
  // and the untouched Chapter 2 becomes markers[1].
  const std::string m = "xmpDM:Tracks[1]/xmpDM:markers[2]";
  std::string value;
  EXPECT_TRUE(meta.GetProperty(kDM, (m + "/xmpDM:name").c_str(), &value, nullptr));
  EXPECT_EQ(value, "Renamed");
  // The language belongs to the name field and not to its old text, so it stays when the text is
  // replaced.
  EXPECT_TRUE(meta.GetQualifier(kDM, (m + "/xmpDM:name").c_str(), kXMP_NS_XML, "lang", &value, nullptr));
  EXPECT_EQ(value, "fr");
  EXPECT_TRUE(meta.GetProperty(kDM, (m + "/xmpDM:comment").c_str(), &value, nullptr));
  EXPECT_EQ(value, "now filled");
  EXPECT_TRUE(meta.GetProperty(kDM, (m + "/priv:info/priv:b").c_str(), &value, nullptr));
  EXPECT_EQ(value, "2");
  // In the packet origin is an attribute of the inner Description; the XMP data model makes it a
  // struct field like the others, and it is looked up as one.
  EXPECT_TRUE(meta.GetStructField(kDM, m.c_str(), "http://example.com/ns/private/1.0/", "origin", &value, nullptr));
  EXPECT_EQ(value, "import");
  XMP_OptionBits options = 0;
  EXPECT_TRUE(meta.GetProperty(kDM, (m + "/xmpDM:target").c_str(), &value, &options));
  // The record held the target as text only; the URI bit survives the round trip because the
  // extension remembers it.
  EXPECT_NE(options & kXMP_PropValueIsURI, 0u);
  EXPECT_FALSE(meta.DoesPropertyExist(kDM, (m + "/xmpDM:cuePointParams").c_str()));
  EXPECT_TRUE(meta.GetProperty(kDM, "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:name", &value, nullptr));
  EXPECT_EQ(value, "Chapter 2");
}

TEST_F(MarkerBulkTest, WriteOfNewRecordsMakesASeqOfPresentFields) {
  SXMPMeta out;
  std::vector<DMO_MarkerInfo> markers(2);
  // Named strings again, since the records point into them until the write returns.
  const std::string start = "0", name = "Intro", key = "k", value = "v", empty;
  SetMarkerText(&markers[0].startTime, start);
  SetMarkerText(&markers[0].name, name);
  markers[0].comment = XMP_MarkerText{empty.c_str(), 0, 0};  // zero length: absent
  // The second cue point gets a key but no value. The expected nodes show that it is written as a
  // struct with the key alone, without an empty value node.
  markers[0].cuePoints.resize(2);
  SetMarkerText(&markers[0].cuePoints[0].key, key);
  SetMarkerText(&markers[0].cuePoints[0].value, value);
  SetMarkerText(&markers[0].cuePoints[1].key, key);
  // A caller may keep an object of its own in the extension. The deleter casts back to int because
  // the pointer is stored as void and deleting through that type would be wrong.
  markers[1].extension = std::shared_ptr<void>(new int(7), [](void* p) { delete static_cast<int*>(p); });
  WriteMarkerInfos(&out, kDM, kMarkers, markers);

  XMP_OptionBits options = 0;
  ASSERT_TRUE(out.GetProperty(kDM, kMarkers, nullptr, &options));
  // The mask picks out the bits that tell the array forms apart. An ordered array without the
  // alternative bit is what serializes as rdf:Seq.
  EXPECT_EQ(options & kXMP_PropArrayFormMask, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
  // The numbers are option bits in decimal: 1536 is 512 for an array plus 1024 for ordered, 256
  // marks a struct, and 0 is a simple value without qualifiers. Fields follow the fixed order of a
  // write, and the second marker stays an empty struct because its record has no text.
  EXPECT_EQ(Nodes(out, kDM, kMarkers),
            (std::vector<std::string>{
                "xmpDM:Tracks[1]/xmpDM:markers = '' 1536",
                "xmpDM:Tracks[1]/xmpDM:markers[1] = '' 256",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:startTime = '0' 0",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:name = 'Intro' 0",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams = '' 1536",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams[1] = '' 256",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams[1]/xmpDM:key = 'k' 0",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams[1]/xmpDM:value = 'v' 0",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams[2] = '' 256",
                "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:cuePointParams[2]/xmpDM:key = 'k' 0",
                "xmpDM:Tracks[1]/xmpDM:markers[2] = '' 256",  // the caller's own extension is ignored
            }));
  // The test set only the shared pointer, and a new record starts with a null extensionPtr, so it
  // is the write that brings the two into line.
  EXPECT_EQ(markers[1].extensionPtr, markers[1].extension.get());
}

TEST_F(MarkerBulkTest, StaleOrForeignExtensionPointersAreIgnored) {
  void* stale = nullptr;
  {
    std::vector<DMO_MarkerInfo> markers;
    ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &markers));
    // Only the address is kept. It does not hold the extension alive, so once the vector is gone
    // the number refers to nothing.
    stale = markers[0].extension.get();
  }  // the extension is released here
  std::vector<DMO_MarkerInfo> records(2);
  const std::string name = "plain";
  SetMarkerText(&records[0].name, name);
  // The deleter does nothing because this shared pointer does not own what the address refers to;
  // a real one would free it a second time. The write has to recognise the address as no longer
  // valid without looking at the memory behind it.
  records[0].extension = std::shared_ptr<void>(stale, [](void*) {});  // a released extension's address
  int local = 0;
  SetMarkerText(&records[1].name, name);
  records[1].extension = std::shared_ptr<void>(&local, [](void*) {});  // not the toolkit's at all
  WriteMarkerInfos(&meta, kDM, kMarkers, records);
  for (const char* item : {"xmpDM:Tracks[1]/xmpDM:markers[1]", "xmpDM:Tracks[1]/xmpDM:markers[2]"}) {
    // The array in meta held the private fields and cue points of kPacket before this write. Two
    // nodes per marker show that neither the foreign pointers nor the replaced markers left
    // anything behind.
    EXPECT_EQ(Nodes(meta, kDM, item).size(), 2u) << item;  // the struct and its name, nothing else
  }
}

TEST_F(MarkerBulkTest, HostileTextsAreRejectedAndTheTreeStaysUnchanged) {
  const std::string before = Serialized(meta);
  // The explicit length 3 is needed because the string would otherwise end at the embedded NUL. In
  // the second text C3 opens a two-byte UTF-8 sequence, but the parenthesis after it is no
  // continuation byte.
  const std::string withNul("a\0b", 3), badUTF8 = "\xC3(", control = "a\x01", ok = "fine";
  struct Case {
    const std::string* text;
    bool inCue;
    XMP_Int32 id;
  };
  // A NUL counts as bad Unicode, like broken UTF-8, while another control character is a bad
  // value. The texts are tried both in a named field and inside a cue point.
  const Case cases[] = {{&withNul, false, kXMPErr_BadUnicode}, {&badUTF8, false, kXMPErr_BadUnicode},
                        {&withNul, true, kXMPErr_BadUnicode},  {&badUTF8, true, kXMPErr_BadUnicode},
                        {&control, false, kXMPErr_BadValue}};
  for (const Case& c : cases) {
    std::vector<DMO_MarkerInfo> records(2);
    // The first record is good and the fault sits in the second, so an unchanged tree proves that
    // a valid record ahead of the bad one is not written either.
    SetMarkerText(&records[0].name, ok);
    if (c.inCue) {
      records[1].cuePoints.resize(1);
      SetMarkerText(&records[1].cuePoints[0].value, *c.text);
    } else {
      SetMarkerText(&records[1].speaker, *c.text);
    }
    ExpectXMPError(c.id, [&] { WriteMarkerInfos(&meta, kDM, kMarkers, records); });
    EXPECT_EQ(Serialized(meta), before);
  }
}

// Texts are screened a word at a time, shorter ones in overlapping halves
// or by their first, middle and last byte: a bad byte is found wherever it
// lies in a text of any length, and a good text of any length is written
// whole.
TEST_F(MarkerBulkTest, ABadByteIsFoundAtEveryPlaceOfEveryLength) {
  struct Fault {
    const char* bytes;
    XMP_Int32 id;
  };
  // 1F is the last control character before the space, and FF occurs nowhere in UTF-8. C3 needs a
  // continuation byte, but here it is followed by an a or by the end of the text, so it is wrong
  // at each place.
  const Fault faults[] = {{"\x01", kXMPErr_BadValue}, {"\x1F", kXMPErr_BadValue}, {"\0", kXMPErr_BadUnicode},
                          {"\xFF", kXMPErr_BadUnicode}, {"\xC3", kXMPErr_BadUnicode}};
  // Lengths up to 17 pass 8 and 16, so short texts, full 8-byte words and a remainder of one byte
  // all occur. There are 153 pairs of length and place, which with five faults makes 765 rejected
  // writes.
  for (std::size_t length = 1; length <= 17; ++length) {
    const std::string good(length, 'a');
    std::vector<DMO_MarkerInfo> records(1);
    SetMarkerText(&records[0].name, good);
    SXMPMeta written;
    WriteMarkerInfos(&written, kDM, "xmpDM:markers", records);
    std::string name;
    ASSERT_TRUE(written.GetProperty(kDM, "xmpDM:markers[1]/xmpDM:name", &name, nullptr));
    EXPECT_EQ(name, good);
    for (std::size_t at = 0; at < length; ++at) {
      for (const Fault& fault : faults) {
        // Each round starts from a fresh copy of the good text, so exactly one byte is wrong.
        std::string text = good;
        text[at] = fault.bytes[0];
        SetMarkerText(&records[0].name, text);
        SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << at << " is "
                                        << int(static_cast<unsigned char>(fault.bytes[0])));
        ExpectXMPError(fault.id, [&] { WriteMarkerInfos(&written, kDM, "xmpDM:markers", records); });
      }
    }
  }
}

TEST_F(MarkerBulkTest, ErrorPathsAndAbsentArrays) {
  std::vector<DMO_MarkerInfo> markers(1);
  // Written out in place of ExpectXMPError because the message is checked as well as the id.
  try {
    ReadMarkerInfos(meta, kDM, kMarkers, nullptr);
    ADD_FAILURE();
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
    EXPECT_STREQ(e.GetErrMsg(), "Null output DMO_MarkerInfo pointer");
  }
  try {
    WriteMarkerInfos(nullptr, kDM, kMarkers, markers);
    ADD_FAILURE();
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
    EXPECT_STREQ(e.GetErrMsg(), "Null output SXMPMeta pointer");
  }
  // An absent array is no error: the read returns false and still empties the output vector, so
  // the record put in at the top is gone.
  EXPECT_FALSE(ReadMarkerInfos(meta, kDM, "xmpDM:Tracks[2]/xmpDM:markers", &markers));
  EXPECT_TRUE(markers.empty());
  EXPECT_FALSE(ReadMarkerInfos(meta, kDM, "xmpDM:Tracks[1]/xmpDM:trackName", &markers));  // no array
  // An unclosed bracket makes the path itself invalid, which raises an error instead of the false
  // given for a path that leads to no array.
  ExpectXMPError(kXMPErr_BadXPath, [&] { ReadMarkerInfos(meta, kDM, "xmpDM:Tracks[", &markers); });

  // The toolkit call itself checks the record size.
  ExpectXMPError(kXMPErr_BadParam, [&] {
    SXMPUtils::ReadMarkers(meta, kDM, kMarkers, &markers, 100, [](void*, XMP_Uns32) -> void* { return nullptr; },
                           [](void*, XMP_Uns32) -> void* { return nullptr; });
  });
  // Here the record size is right, so the call gets as far as asking for storage. A callback that
  // returns null is reported as lack of memory.
  ExpectXMPError(kXMPErr_NoMemory, [&] {
    SXMPUtils::ReadMarkers(meta, kDM, kMarkers, &markers, kXMP_MarkerRecordSize,
                           [](void*, XMP_Uns32) -> void* { return nullptr; },
                           [](void*, XMP_Uns32) -> void* { return nullptr; });
  });
  DMO_MarkerInfo one;
  // The size is checked on the way out as well: 8 is not the size of a marker record, so the call
  // is refused.
  ExpectXMPError(kXMPErr_BadParam, [&] {
    SXMPUtils::WriteMarkers(&meta, kDM, kMarkers, 1, &one, 8, [](const void*, const void**, XMP_Uns32*) {});
  });

  // An empty write leaves both an absent and an existing array alone.
  const std::string before = Serialized(meta);
  std::vector<DMO_MarkerInfo> none;
  WriteMarkerInfos(&meta, kDM, kMarkers, none);
  WriteMarkerInfos(&meta, kDM, "xmpDM:Tracks[1]/xmpDM:other", none);
  EXPECT_EQ(Serialized(meta), before);
}

// A long array read a part at a time gives the records of one whole read,
// and written from parts gives the packet one whole write gives, with the
// same errors (numbered over the whole stream) and nothing changed on one.
TEST_F(MarkerBulkTest, PartsReadAndWriteAsTheWholeArray) {
  // Every record a marker of a copy of marker 1 or 2 of kPacket, with its extension.
  std::vector<DMO_MarkerInfo> two;
  ASSERT_TRUE(ReadMarkerInfos(meta, kDM, kMarkers, &two));
  std::vector<DMO_MarkerInfo> many;
  // Even places get a copy of marker 1 and odd ones of marker 2. The copies share the extension of
  // their original and their texts still point into meta, which must stay unchanged until the
  // write below is done.
  for (int i = 0; i < 300; ++i) many.push_back(two[i % 2]);
  SXMPMeta whole;
  WriteMarkerInfos(&whole, kDM, "xmpDM:markers", many);

  std::vector<DMO_MarkerInfo> all, part;
  ASSERT_TRUE(ReadMarkerInfos(whole, kDM, "xmpDM:markers", &all));
  ASSERT_EQ(all.size(), 300u);
  std::vector<DMO_MarkerInfo> joined;
  // The parts start at 0, 128 and 256, and the last one holds the remaining 44 records.
  for (std::size_t first = 0; first < 300; first += 128) {
    ASSERT_TRUE(qelchrono::ReadMarkerInfoRange(whole, kDM, "xmpDM:markers", first, 128, &part));
    ASSERT_EQ(part.size(), std::min<std::size_t>(128, 300 - first));
    // The joined records point into the object named whole and not into part, so they stay valid
    // when part is filled again, as long as whole is not modified.
    joined.insert(joined.end(), part.begin(), part.end());
  }
  // Starting right at the end of an existing array succeeds with no records, so a reader can step
  // on until a part comes back empty. False is kept for an array that is not there.
  EXPECT_TRUE(qelchrono::ReadMarkerInfoRange(whole, kDM, "xmpDM:markers", 300, 128, &part));
  EXPECT_TRUE(part.empty());
  EXPECT_FALSE(qelchrono::ReadMarkerInfoRange(whole, kDM, "xmpDM:other", 0, 128, &part));
  ASSERT_EQ(joined.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(MarkerTextView(joined[i].name), MarkerTextView(all[i].name)) << i;
    EXPECT_EQ(MarkerTextView(joined[i].startTime), MarkerTextView(all[i].startTime)) << i;
    EXPECT_EQ(joined[i].cuePoints.size(), all[i].cuePoints.size()) << i;
    EXPECT_EQ(joined[i].extension != nullptr, all[i].extension != nullptr) << i;
  }

  // Parts of 7 records, the last one shorter.
  const auto fill = [&joined](std::size_t first, std::vector<DMO_MarkerInfo>* records) {
    // The records are handed out from the given index on, and the size of the vector tells the
    // stream how far it got. 300 records make 42 parts of 7 and a last one of 6; without the
    // minimum that last part would run past the end.
    const std::size_t end = std::min(first + 7, joined.size());
    records->assign(joined.begin() + static_cast<std::ptrdiff_t>(first), joined.begin() + static_cast<std::ptrdiff_t>(end));
  };
  SXMPMeta streamed;
  qelchrono::WriteMarkerInfoStream(&streamed, kDM, "xmpDM:markers", joined.size(), fill);
  EXPECT_EQ(Serialized(streamed), Serialized(whole));

  // A control character in record 200 fails the write, numbered as in the
  // whole array; a failing fill passes its own exception on. Neither
  // changes the target.
  const std::string before = Serialized(streamed);
  const std::string control = "a\x01";
  // Record 200 is in the part that starts at 196, where it has index 4. The message must still say
  // 200.
  SetMarkerText(&joined[200].speaker, control);
  try {
    qelchrono::WriteMarkerInfoStream(&streamed, kDM, "xmpDM:markers", joined.size(), fill);
    ADD_FAILURE() << "a control character was written";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadValue);
    // A search with rfind that may only match at position 0 tests whether the message starts with
    // this text.
    EXPECT_EQ(std::string(e.GetErrMsg()).rfind("Marker record 200: ", 0), 0u) << e.GetErrMsg();
  }
  EXPECT_THROW(qelchrono::WriteMarkerInfoStream(&streamed, kDM, "xmpDM:markers", joined.size(),
                                                [&fill](std::size_t first, std::vector<DMO_MarkerInfo>* records) {
                                                  // The parts start at multiples of 7, so 98 is still
                                                  // served and 105 throws. That is before the bad
                                                  // record 200 is reached, so the client's own
                                                  // exception is the one that comes out.
                                                  if (first > 100) throw std::runtime_error("client failure");
                                                  fill(first, records);
                                                }),
               std::runtime_error);
  // A fill that gives nothing stops the write too.
  ExpectXMPError(kXMPErr_UserAbort, [&] {
    // Three records are announced but none delivered. Without an error here the stream could not
    // move forward.
    qelchrono::WriteMarkerInfoStream(&streamed, kDM, "xmpDM:markers", 3,
                                     [](std::size_t, std::vector<DMO_MarkerInfo>* records) { records->clear(); });
  });
  // One comparison covers all three failed writes, since a change made by any of them would still
  // show.
  EXPECT_EQ(Serialized(streamed), before);
}

TEST(DMOMarkerInfo, ANewRecordIsAllZero) {
  alignas(DMO_MarkerInfo) unsigned char storage[sizeof(DMO_MarkerInfo)];
  // The storage is filled with a value other than zero first, so zeros found afterwards can only
  // come from creating the record.
  std::memset(storage, 0xAB, sizeof storage);
  auto* info = new (storage) DMO_MarkerInfo();
  // Looking at raw bytes takes in the padding and the empty cue list and extension too, not only
  // the text fields.
  for (unsigned char byte : storage) EXPECT_EQ(byte, 0);
  // An object made by placement new is not destroyed by itself, and the storage belongs to the
  // array, so the destructor is called directly and nothing is deleted.
  info->~DMO_MarkerInfo();
}

}  // namespace
