// ReadAllMarkers makes its markers straight from the stored records: they
// must be exactly what the document's track list holds, converted.

#include <qelchrono/MarkerIO.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace {

using qelchrono::Marker;
using qelcore::utility::UTF16to8;

// Markers stored out of start order, two with equal starts, one with a
// negative duration, one whose identifier is only a marker_guid cue point,
// one with its own type, a keyword cue point and a plain one.
const char* const kTracks = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmpDM="http://ns.adobe.com/xmp/1.0/DynamicMedia/">
<xmpDM:Tracks><rdf:Bag>
 <rdf:li rdf:parseType="Resource">
  <xmpDM:trackName>first</xmpDM:trackName><xmpDM:trackType>Chapter</xmpDM:trackType>
  <xmpDM:frameRate>f25</xmpDM:frameRate>
  <xmpDM:markers><rdf:Seq>
   <rdf:li rdf:parseType="Resource"><xmpDM:startTime>50</xmpDM:startTime><xmpDM:name>late</xmpDM:name></rdf:li>
   <rdf:li rdf:parseType="Resource"><xmpDM:startTime>10</xmpDM:startTime><xmpDM:name>tie one</xmpDM:name>
    <xmpDM:guid>0f8e1b7c-5d3a-4e2b-9c1d-2a3b4c5d6e7f</xmpDM:guid></rdf:li>
   <rdf:li rdf:parseType="Resource"><xmpDM:startTime>40</xmpDM:startTime><xmpDM:duration>-35</xmpDM:duration>
    <xmpDM:name>reversed</xmpDM:name><xmpDM:type>Cue</xmpDM:type></rdf:li>
   <rdf:li rdf:parseType="Resource"><xmpDM:startTime>10</xmpDM:startTime><xmpDM:name>tie two</xmpDM:name>
    <xmpDM:cuePointParams><rdf:Seq>
     <rdf:li rdf:parseType="Resource"><xmpDM:key>scene</xmpDM:key><xmpDM:value>3</xmpDM:value></rdf:li>
     <rdf:li rdf:parseType="Resource"><xmpDM:key>marker_guid</xmpDM:key><xmpDM:value>only-in-cue</xmpDM:value></rdf:li>
     <rdf:li rdf:parseType="Resource"><xmpDM:key>keywordExtQELv1_k1</xmpDM:key>
      <xmpDM:value>{"name":"Sunset","color":7,"index":1,"payload":"p"}</xmpDM:value></rdf:li>
    </rdf:Seq></xmpDM:cuePointParams></rdf:li>
  </rdf:Seq></xmpDM:markers>
 </rdf:li>
 <rdf:li rdf:parseType="Resource">
  <xmpDM:trackType>Comment</xmpDM:trackType><xmpDM:frameRate>f30000s1001</xmpDM:frameRate>
  <xmpDM:markers><rdf:Seq>
   <rdf:li rdf:parseType="Resource"><xmpDM:startTime>7</xmpDM:startTime><xmpDM:duration>3</xmpDM:duration>
    <xmpDM:comment>second track</xmpDM:comment></rdf:li>
  </rdf:Seq></xmpDM:markers>
 </rdf:li>
</rdf:Bag></xmpDM:Tracks>
</rdf:Description></rdf:RDF></x:xmpmeta>)";

// Joins ID, GUID, start, duration, type, name and comment with bars, then adds key=value for each
// cue point, so one string comparison covers many fields. A GUID text is 36 characters, so when
// the ID is one too, ID and GUID with their bars fill the first 74.
std::string Describe(const Marker& marker) {
  std::string text = marker.GetMarkerIDRef() + "|" + marker.GetGUID().AsUTF8String() + "|" +
                     std::to_string(marker.GetStartTime().GetTicks()) + "|" +
                     std::to_string(marker.GetDuration().GetTicks()) + "|" + UTF16to8(marker.GetTypeRef()) + "|" +
                     UTF16to8(marker.GetNameRef()) + "|" + UTF16to8(marker.GetCommentRef());
  for (const qelchrono::CustomMarkerParam& cue : marker.GetCuePointList()) {
    text += "|" + UTF16to8(cue.GetKey()) + "=" + UTF16to8(cue.GetValue());
  }
  return text;
}

// Reads one document twice, by ReadAllMarkers and by walking the track list, and reduces both to
// name@start+duration lines. The second track's marker becomes @7+3, its name being empty.
TEST(ReadAllMarkersTrackList, GivesTheTrackListsMarkersInItsOrder) {
  // The length passed in is that of the text without its closing NUL.
  SXMPMeta xmp(kTracks, static_cast<XMP_StringLen>(std::string(kTracks).size()));
  std::vector<boost::shared_ptr<Marker>> read;
  qelchrono::ReadAllMarkers(xmp, read);

  qelchrono::XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  // Filled in the track list's own order, tracks first and then the markers within a track,
  // because order is part of what must match.
  std::vector<std::string> expected;
  for (auto track = document.TrackListIteratorBegin(); track != document.TrackListIteratorEnd(); ++track) {
    std::string type;
    track->GetTrackType(&type);
    for (const auto& startAndInfo : track->GetMarkers()) {
      const qelchrono::XMPTemporalMetadataInfo& info = startAndInfo.second;
      std::string text = *info.GetMarkerFieldPtr(qelchrono::XMPTemporalMetadataInfo::kInfoField_Name);
      expected.push_back(text + "@" + std::to_string(info.GetStartTime()) + "+" +
                         std::to_string(info.GetDuration()));
    }
  }
  // A hard stop, because the checks below index the list up to its fifth marker.
  ASSERT_EQ(read.size(), expected.size());
  std::vector<std::string> got;
  for (const auto& marker : read) {
    got.push_back(UTF16to8(marker->GetNameRef()) + "@" + std::to_string(marker->GetStartTime().GetTicks()) + "+" +
                  std::to_string(marker->GetDuration().GetTicks()));
  }
  EXPECT_EQ(got, expected);
  // Stored as start 40 and duration -35, it becomes start 5 and duration 35, which puts it ahead
  // of the two markers at 10 although it is stored third.
  EXPECT_EQ(UTF16to8(read[0]->GetNameRef()), "reversed");  // starts at 5 once turned round
  // The two markers at 10 keep the order they are stored in.
  EXPECT_EQ(UTF16to8(read[1]->GetNameRef()), "tie one");
  EXPECT_EQ(UTF16to8(read[2]->GetNameRef()), "tie two");

  // A GUID text as identifier gives the marker that GUID back.
  EXPECT_EQ(Describe(*read[1]).substr(0, 74),
            "0f8e1b7c-5d3a-4e2b-9c1d-2a3b4c5d6e7f|0f8e1b7c-5d3a-4e2b-9c1d-2a3b4c5d6e7f|");
  // Index 4 is the second track's marker: it starts at 7 but stays behind the first track's marker
  // at 50, since sorting happens within a track. Cutting from the type to the end also shows that
  // the name is empty and that no cue points follow.
  EXPECT_EQ(Describe(*read[4]).substr(Describe(*read[4]).find("|Comment|")), "|Comment||second track");
  // A marker's own type wins over its track's type; the next two markers checked have none and
  // take Chapter and Comment from their tracks.
  EXPECT_EQ(read[0]->GetTypeRef(), u"Cue");
  EXPECT_EQ(read[1]->GetTypeRef(), u"Chapter");
  EXPECT_EQ(read[4]->GetTypeRef(), u"Comment");
  // This marker has no guid element, so the value of its marker_guid cue point serves as its ID.
  EXPECT_EQ(read[2]->GetMarkerIDRef(), "only-in-cue");
  // Three cue points are stored and two come back: marker_guid is taken out of the list, while the
  // plain and the keyword one keep their order.
  ASSERT_EQ(read[2]->GetCuePointList().size(), 2u);
  EXPECT_EQ(read[2]->GetCuePointList()[0].GetKey(), u"scene");
  EXPECT_EQ(UTF16to8(read[2]->GetCuePointList()[1].GetKey()), "keywordExtQELv1_k1");
}

}  // namespace
