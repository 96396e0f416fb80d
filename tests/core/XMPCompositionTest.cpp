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
