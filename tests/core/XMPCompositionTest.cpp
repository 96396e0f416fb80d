// The read-only view of a composition: documents with titles and tracks,
// ingredient records with their placements.

#include <string>

#include <gtest/gtest.h>

#include <qelchrono/XMPComposition.h>
#include <xmptoolkit/XMP.h>

namespace {

using qelchrono::TickRange;
using qelchrono::XMPComposition;

constexpr std::int64_t kSecond = 254016000000;

// Top "xmp.iid:top" (titled, one 25 fps track with two markers and one
// track without a rate) holds A reversed at double speed, masked; A (in the
// pantry, titled) holds B at 5 s; B, the second pantry item, has no title.
const char kComposition[] = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF
 xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"
 xmlns:xmpDM="http://ns.adobe.com/xmp/1.0/DynamicMedia/"
 xmlns:stRef="http://ns.adobe.com/xap/1.0/sType/ResourceRef#">
<rdf:Description rdf:about="">
 <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Sequence</rdf:li></rdf:Alt></dc:title>
 <xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID>
 <xmpDM:Tracks><rdf:Bag>
  <rdf:li rdf:parseType="Resource"><xmpDM:trackName>Chapters</xmpDM:trackName><xmpDM:trackType>Chapter</xmpDM:trackType>
   <xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq>
    <rdf:li rdf:parseType="Resource"><xmpDM:startTime>0</xmpDM:startTime></rdf:li>
    <rdf:li rdf:parseType="Resource"><xmpDM:startTime>25</xmpDM:startTime></rdf:li>
   </rdf:Seq></xmpDM:markers></rdf:li>
  <rdf:li rdf:parseType="Resource"><xmpDM:trackName>Plain</xmpDM:trackName></rdf:li>
 </rdf:Bag></xmpDM:Tracks>
 <xmpMM:Ingredients><rdf:Bag><rdf:li rdf:parseType="Resource">
  <stRef:instanceID>xmp.iid:A</stRef:instanceID><stRef:filePath>/media/a.mov</stRef:filePath>
  <stRef:fromPart>time:0d20</stRef:fromPart><stRef:toPart>time:100d10</stRef:toPart>
  <stRef:partMapping>linear-reversed</stRef:partMapping><stRef:maskMarkers>All</stRef:maskMarkers>
 </rdf:li></rdf:Bag></xmpMM:Ingredients>
 <xmpMM:Pantry><rdf:Bag>
  <rdf:li rdf:parseType="Resource">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Clip A</rdf:li></rdf:Alt></dc:title>
   <xmpMM:InstanceID>xmp.iid:A</xmpMM:InstanceID>
   <xmpMM:Ingredients><rdf:Bag><rdf:li rdf:parseType="Resource">
    <stRef:instanceID>xmp.iid:B</stRef:instanceID><stRef:toPart>time:5</stRef:toPart>
   </rdf:li></rdf:Bag></xmpMM:Ingredients>
  </rdf:li>
  <rdf:li rdf:parseType="Resource"><xmpMM:InstanceID>xmp.iid:B</xmpMM:InstanceID></rdf:li>
 </rdf:Bag></xmpMM:Pantry>
</rdf:Description></rdf:RDF></x:xmpmeta>)";

TEST(XMPComposition, DocumentsTracksAndPlacements) {
  const SXMPMeta xmp(kComposition, sizeof kComposition - 1);
  const XMPComposition composition(xmp);

  ASSERT_EQ(composition.Documents().size(), 3u);
  const XMPComposition::Document& top = composition.Top();
  EXPECT_EQ(top.instanceID, "xmp.iid:top");
  EXPECT_EQ(top.title, "Sequence");
  EXPECT_EQ(top.pantryItemPath, "");
  ASSERT_EQ(top.tracks.size(), 2u);
  EXPECT_EQ(top.tracks[0].name, "Chapters");
  EXPECT_EQ(top.tracks[0].type, "Chapter");
  EXPECT_TRUE(top.tracks[0].hasFrameRate);
  EXPECT_EQ(top.tracks[0].rateNumerator, 25);
  EXPECT_EQ(top.tracks[0].rateDenominator, 1);
  EXPECT_EQ(top.tracks[0].markerCount, 2);
  EXPECT_FALSE(top.tracks[1].hasFrameRate);
  EXPECT_EQ(top.tracks[1].rateNumerator, 1);

  const XMPComposition::Document* clipA = composition.FindDocument("xmp.iid:A");
  ASSERT_NE(clipA, nullptr);
  EXPECT_EQ(clipA->title, "Clip A");
  EXPECT_EQ(clipA->pantryItemPath, "Pantry[1]");
  EXPECT_EQ(composition.FindDocument("xmp.iid:B")->title, "");
  EXPECT_EQ(composition.FindDocument("xmp.iid:none"), nullptr);

  ASSERT_EQ(composition.Ingredients().size(), 2u);
  const XMPComposition::Ingredient& a = composition.Ingredients()[0];
  EXPECT_EQ(a.instanceID, "xmp.iid:A");
  EXPECT_EQ(a.parentInstanceID, "xmp.iid:top");
  EXPECT_EQ(a.filePath, "/media/a.mov");
  EXPECT_EQ(a.fromRange, (TickRange{0, 20 * kSecond}));
  EXPECT_EQ(a.toRange, (TickRange{100 * kSecond, 10 * kSecond}));
  EXPECT_TRUE(a.masked);
  EXPECT_TRUE(a.placement.IsReversed());
  EXPECT_EQ(a.placement.Speed(), 2.0);
  // Reversed: A's end lands at the start of its stretch.
  EXPECT_EQ(a.placement.AppliedTo(20 * kSecond), 100 * kSecond);
  EXPECT_EQ(a.placement.AppliedTo(0), 110 * kSecond);

  const XMPComposition::Ingredient* b = composition.FindIngredient("xmp.iid:B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parentInstanceID, "xmp.iid:A");
  EXPECT_FALSE(b->masked);
  EXPECT_EQ(b->toRange, (TickRange{5 * kSecond, qelchrono::kTickUnspecified}));
  EXPECT_EQ(b->placement.Speed(), 1.0);
  EXPECT_FALSE(b->placement.IsReversed());
}

TEST(XMPComposition, EmptyDocumentHasOnlyItsTop) {
  const SXMPMeta xmp;
  const XMPComposition composition(xmp);
  ASSERT_EQ(composition.Documents().size(), 1u);
  EXPECT_EQ(composition.Top().instanceID, "");
  EXPECT_TRUE(composition.Top().tracks.empty());
  EXPECT_TRUE(composition.Ingredients().empty());
}

}  // namespace

namespace {

// A placed twice (at 0 s from 2 s, and at 10 s from 10 s backwards at half
// speed); B inside A at 18 s, and A holding itself through B (a cycle).
const char kTwice[] = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF
 xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
 xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"
 xmlns:stRef="http://ns.adobe.com/xap/1.0/sType/ResourceRef#">
<rdf:Description rdf:about="">
 <xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID>
 <xmpMM:Ingredients><rdf:Bag>
  <rdf:li rdf:parseType="Resource"><stRef:instanceID>xmp.iid:A</stRef:instanceID>
   <stRef:fromPart>time:2d4</stRef:fromPart><stRef:toPart>time:0d4</stRef:toPart></rdf:li>
  <rdf:li rdf:parseType="Resource"><stRef:instanceID>xmp.iid:A</stRef:instanceID>
   <stRef:fromPart>time:10d2</stRef:fromPart><stRef:toPart>time:10d4</stRef:toPart>
   <stRef:partMapping>linear-reversed</stRef:partMapping></rdf:li>
 </rdf:Bag></xmpMM:Ingredients>
 <xmpMM:Pantry><rdf:Bag>
  <rdf:li rdf:parseType="Resource"><xmpMM:InstanceID>xmp.iid:A</xmpMM:InstanceID>
   <xmpMM:Ingredients><rdf:Bag><rdf:li rdf:parseType="Resource"><stRef:instanceID>xmp.iid:B</stRef:instanceID>
    <stRef:fromPart>time:0d8</stRef:fromPart><stRef:toPart>time:3d8</stRef:toPart></rdf:li></rdf:Bag></xmpMM:Ingredients></rdf:li>
  <rdf:li rdf:parseType="Resource"><xmpMM:InstanceID>xmp.iid:B</xmpMM:InstanceID>
   <xmpMM:Ingredients><rdf:Bag><rdf:li rdf:parseType="Resource"><stRef:instanceID>xmp.iid:A</stRef:instanceID>
    <stRef:toPart>time:0</stRef:toPart></rdf:li></rdf:Bag></xmpMM:Ingredients></rdf:li>
 </rdf:Bag></xmpMM:Pantry>
</rdf:Description></rdf:RDF></x:xmpmeta>)";

// Every way a document lands on the top line, each cut to what its parent
// shows; a report picks its own way by place and direction.
TEST(XMPComposition, TopPlacementsOfADocumentPlacedTwice) {
  const SXMPMeta xmp(kTwice, sizeof kTwice - 1);
  const XMPComposition composition(xmp);
  const auto a = composition.TopPlacementsOf("xmp.iid:A");
  ASSERT_EQ(a.size(), 2u);  // the record inside B closes a cycle
  EXPECT_EQ(a[0].visible.lo, 0);
  EXPECT_EQ(a[0].visible.hi, 4 * kSecond);
  EXPECT_TRUE(a[1].onTop.IsReversed());
  EXPECT_EQ(a[1].visible.lo, 10 * kSecond);
  EXPECT_EQ(a[1].visible.hi, 14 * kSecond);

  const auto b = composition.TopPlacementsOf("xmp.iid:B");
  ASSERT_EQ(b.size(), 2u);
  // B at A's 3 s: A's first way shows A 2..6 s at 0..4 s, so B from 1 s;
  // it runs past A's stretch and is cut at 4 s.
  EXPECT_EQ(b[0].visible.lo, 1 * kSecond);
  EXPECT_EQ(b[0].visible.hi, 4 * kSecond);

  const auto second = composition.FindPlacement("xmp.iid:A", 10 * kSecond, 4 * kSecond, true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->record->fromPart, "time:10d2");
  EXPECT_DOUBLE_EQ(second->onTop.Speed(), 0.5);
  const auto first = composition.FindPlacement("xmp.iid:A", kSecond, 2 * kSecond, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->record->fromPart, "time:2d4");
  EXPECT_FALSE(composition.FindPlacement("xmp.iid:none", 0, 0, false));
}

}  // namespace
