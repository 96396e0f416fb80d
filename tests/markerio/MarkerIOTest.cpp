// ReadAllMarkers and WriteAllMarkers: Marker records to and from a metadata
// object's tracks.

#include <qelchrono/MarkerIO.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "../document/DocumentTestSupport.h"
#include "records/KeywordCodec.h"

namespace {

using qelchrono::CustomMarkerParam;
using qelchrono::KeywordCodec;
using qelchrono::Marker;
using qelchrono::ReadAllMarkers;
using qelchrono::WriteAllMarkers;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPQELTagDescription;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;
using qelmediatypes::TickTime;
using namespace qelchrono_test;

// Builds marker lists, stores them with WriteAllMarkers and checks what ReadAllMarkers gives back.
// MakeMarker supplies the input, Names reduces a list to something easy to compare, and TrackField
// looks at the stored tracks without going through the reader. Some tests write first and then
// read; others build the tracks by hand or parse a packet, so that the reader meets fields the
// writer did not produce. Lists hold shared pointers, so the comparisons dereference them to
// compare contents instead of addresses.
typedef std::vector<boost::shared_ptr<Marker>> Markers;

// Times are plain tick counts, so callers scale by kTicks themselves. The texts are UTF-8 and are
// converted here, because Marker holds UTF-16.
boost::shared_ptr<Marker> MakeMarker(const char* name, const char* type, std::int64_t start,
                                     std::int64_t duration = 0) {
  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>();
  marker->SetName(UTF8to16(name));
  marker->SetType(UTF8to16(type));
  marker->SetStartTime(TickTime(start));
  marker->SetDuration(TickTime(duration));
  return marker;
}

// Keeps list order, so one comparison checks both which markers came back and their sequence.
// Entries must not be null, since each pointer is dereferenced.
std::vector<std::string> Names(const Markers& markers) {
  std::vector<std::string> names;
  for (const auto& marker : markers) names.push_back(UTF16to8(marker->GetName()));
  return names;
}

// The track number counts from 1, as XMP array indexes do. The result of the lookup is ignored, so
// an absent field and an empty one both give an empty string.
std::string TrackField(const SXMPMeta& xmp, int track, const char* field) {
  std::string value;
  xmp.GetStructField(kDM, ("Tracks[" + std::to_string(track) + "]").c_str(), kDM, field, &value, nullptr);
  return value;
}

// The input order is chosen to differ from the result. Chapter appears first, so its track comes
// first, and within it the marker at 2 * kTicks precedes the one at 4 * kTicks. That is why
// read[0] is compared with markers[2] and read[1] with markers[0].
TEST(MarkerIO, WrittenMarkersReadBackEqualWithTheirIdentity) {
  // The encoded keyword becomes an ordinary key and value pair, placed below beside a plain pair,
  // so the cue point list has to return both kinds intact.
  const XMPKeywordData keyword("Sunset", XMPKeywordExtension(XMPQELTagDescription("p", 7, 1)));
  const qelchrono::XMPCuePointParam encoded = KeywordCodec::Encode(keyword);

  Markers markers;
  markers.push_back(MakeMarker("chapter 2", "Chapter", 4 * kTicks, 2 * kTicks));
  markers.push_back(MakeMarker("cue", "Cue", kTicks, kUnspecified));
  markers.push_back(MakeMarker("chapter 1", "Chapter", 2 * kTicks));
  markers.push_back(MakeMarker("untyped", "", 0));
  markers.push_back(boost::shared_ptr<Marker>());  // skipped
  // The reference stays valid when the vector changes, because the marker is owned by its shared
  // pointer and not stored in the vector itself.
  Marker& full = *markers[0];
  full.SetComment(UTF8to16("comment"));
  full.SetLocation(UTF8to16("http://example.com/"));
  full.SetTarget(UTF8to16("_blank"));
  full.SetCuePointType(UTF8to16("Event"));
  full.SetSpeaker(UTF8to16("Narrator – 話者"));
  full.SetProbability(UTF8to16("0.5"));
  full.SetCuePointList({CustomMarkerParam(UTF8to16("k"), UTF8to16("v")),
                        CustomMarkerParam(UTF8to16(*encoded.GetKeyPtr()), UTF8to16(*encoded.GetValuePtr()))});
  // This text is not a GUID, so it has to come back through GetMarkerID as it was set, unlike the
  // identifier checked through GetGUID.
  markers[1]->SetMarkerID("a caller's own id");

  SXMPMeta xmp;
  WriteAllMarkers(markers, xmp, 25, 1);

  // One track per type in order of first appearance, named after it, at
  // numerator/denominator.
  ASSERT_EQ(xmp.CountArrayItems(kDM, "Tracks"), 3);
  EXPECT_EQ(TrackField(xmp, 1, "trackName"), "Chapter");
  EXPECT_EQ(TrackField(xmp, 2, "trackName"), "Cue");
  // TrackField cannot tell an empty name from a missing one, so this line accepts either for the
  // track of the untyped marker.
  EXPECT_EQ(TrackField(xmp, 3, "trackName"), "");
  EXPECT_EQ(TrackField(xmp, 1, "frameRate"), "f25");
  EXPECT_TRUE(xmp.DoesPropertyExist(kXMP_NS_XMP_MM, "InstanceID")) << "the metadata was prepared for saving";

  SXMPMeta parsed = Reparse(xmp);
  Markers read;
  ReadAllMarkers(parsed, read);
  // Asserted, not just expected, because the lines below index four entries. Four names from five
  // list entries also show that the null pointer produced no marker.
  ASSERT_EQ(Names(read), (std::vector<std::string>{"chapter 1", "chapter 2", "cue", "untyped"}));
  EXPECT_EQ(*read[0], *markers[2]);
  EXPECT_EQ(*read[1], *markers[0]);
  EXPECT_EQ(*read[2], *markers[1]);
  EXPECT_EQ(*read[3], *markers[3]);
  EXPECT_EQ(read[0]->GetGUID(), markers[2]->GetGUID()) << "an identifier that is a GUID gives the GUID back";
  EXPECT_EQ(read[2]->GetMarkerID(), "a caller's own id");
}

// Three markers share the start kTicks, so only a stable order gives first, second, third. The
// later one stands at the front of the input and must move to the end.
TEST(MarkerIO, MarkersOfOneTypeKeepStartOrderStably) {
  Markers markers = {MakeMarker("late", "Cue", 2 * kTicks), MakeMarker("first", "Cue", kTicks),
                     MakeMarker("second", "Cue", kTicks), MakeMarker("third", "Cue", kTicks)};
  SXMPMeta xmp;
  WriteAllMarkers(markers, xmp, 30000, 1001);
  // The denominator appears after an s when it is not 1: 30000/1001 gives f30000s1001, while 25/1
  // in the test above gives just f25.
  EXPECT_EQ(TrackField(xmp, 1, "frameRate"), "f30000s1001");
  Markers read;
  ReadAllMarkers(xmp, read);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"first", "second", "third", "late"}));
}

// Tracks longer than the parts both calls work in (a few hundred markers)
// come back whole: every marker, field and cue point, in start order
// across the part boundaries.
TEST(MarkerIO, LongTracksReadBackWhole) {
  Markers markers;
  for (int i = 0; i < 1500; ++i) {
    // Two types; starts stored backwards, every tenth marker shares its start
    // with the one before.
    const std::int64_t start = (1500 - i - (i % 10 == 0 ? 1 : 0)) * kTicks / 25;
    // Starts fall as i grows, so each track has to be reordered. For i = 10 the start is 1500 - 10
    // - 1 = 1489 frames, and for i = 11 it is also 1489. Both are Chapter markers, which makes a
    // tie inside one track. One marker in three is a Cue, giving tracks of 500 and 1000 markers.
    markers.push_back(MakeMarker(("marker " + std::to_string(i)).c_str(), i % 3 == 0 ? "Cue" : "Chapter", start,
                                 i % 2 == 0 ? kTicks : 0));
    // The two escaped bytes are one non-ASCII character in UTF-8, so the long tracks do not
    // consist of ASCII alone.
    markers.back()->SetComment(UTF8to16("comment \xC3\xA9 " + std::to_string(i)));
    if (i % 4 == 0) {
      markers.back()->SetCuePointList({CustomMarkerParam(UTF8to16("k"), UTF8to16(std::to_string(i))),
                                       CustomMarkerParam(UTF8to16("scene"), UTF8to16("s"))});
    }
  }
  SXMPMeta xmp;
  WriteAllMarkers(markers, xmp, 25, 1);
  Markers read;
  ReadAllMarkers(xmp, read);
  // Stops the test on a wrong count, since the loop at the end uses read's indexes on expected as
  // well.
  ASSERT_EQ(read.size(), markers.size());
  // Expected: per type in order of first appearance, stably sorted by start.
  Markers expected;
  // Cue comes first because marker 0 is a Cue. The order of this list has to follow the type rule
  // used for the input.
  for (const char* type : {"Cue", "Chapter"}) {
    Markers ofType;
    for (const auto& marker : markers) {
      if (marker->GetType() == UTF8to16(type)) ofType.push_back(marker);
    }
    // A plain std::sort could swap markers with equal starts, such as 10 and 11, and the expected
    // list would then no longer define one correct order.
    std::stable_sort(ofType.begin(), ofType.end(), [](const auto& a, const auto& b) {
      return a->GetStartTime().GetTicks() < b->GetStartTime().GetTicks();
    });
    expected.insert(expected.end(), ofType.begin(), ofType.end());
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(*read[i], *expected[i]) << i << ": " << UTF16to8(read[i]->GetName());
    EXPECT_EQ(read[i]->GetGUID(), expected[i]->GetGUID()) << i;
  }
}

TEST(MarkerIO, AnEmptyListLeavesNoTracks) {
  SXMPMeta xmp;
  WriteAllMarkers({MakeMarker("m", "Cue", 0)}, xmp, 25, 1);
  // Proves that tracks existed, so their absence after the second write is the effect of the empty
  // list.
  ASSERT_TRUE(xmp.DoesPropertyExist(kDM, "Tracks"));
  WriteAllMarkers({}, xmp, 25, 1);
  EXPECT_FALSE(xmp.DoesPropertyExist(kDM, "Tracks"));
}

// The reader adds to the caller's list and does not clear it, so a caller who wants only the new
// markers must pass an empty one.
TEST(MarkerIO, ReadingAppendsAndAnObjectWithoutTracksAddsNothing) {
  Markers read = {MakeMarker("already there", "", 0)};
  SXMPMeta empty;
  ReadAllMarkers(empty, read);
  ASSERT_EQ(read.size(), 1u);

  SXMPMeta xmp;
  WriteAllMarkers({MakeMarker("new", "Cue", 0)}, xmp, 25, 1);
  ReadAllMarkers(xmp, read);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"already there", "new"}));
}

TEST(MarkerIO, AMarkerWithoutTypeTakesItsTracksType) {
  SXMPMeta xmp;
  // Appending with a null value and the struct option creates an empty struct item, and the array
  // too if it is not there yet. The item must exist before fields can be set on Tracks[1].
  xmp.AppendArrayItem(kDM, "Tracks", kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]", kDM, "trackType", "Chapter");
  xmp.AppendArrayItem(kDM, "Tracks[1]/xmpDM:markers", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]/xmpDM:markers[1]", kDM, "startTime", "3");
  xmp.AppendArrayItem(kDM, "Tracks[1]/xmpDM:markers", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]/xmpDM:markers[2]", kDM, "startTime", "4");
  // Only the second marker states a type, so the first must fall back to the track's Chapter while
  // this one keeps its own Cue.
  xmp.SetStructField(kDM, "Tracks[1]/xmpDM:markers[2]", kDM, "type", "Cue");
  Markers read;
  ReadAllMarkers(xmp, read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(UTF16to8(read[0]->GetType()), "Chapter");
  // The track has no frameRate, and the stored 3 is then read as 3 * kTicks.
  EXPECT_EQ(read[0]->GetStartTime(), TickTime(3 * kTicks));
  EXPECT_EQ(UTF16to8(read[1]->GetType()), "Cue");
}

TEST(MarkerIO, ForeignMarkerFieldsSurviveAReadAndWrite) {
  const char* kOwnNS = "http://example.com/ns/own/";
  // The toolkit refuses a namespace URI it does not know, so registration has to come before the
  // first SetStructField that uses it.
  SXMPMeta::RegisterNamespace(kOwnNS, "own", nullptr);
  SXMPMeta xmp;
  xmp.AppendArrayItem(kDM, "Tracks", kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]", kDM, "trackType", "Chapter");
  xmp.AppendArrayItem(kDM, "Tracks[1]/xmpDM:markers", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
  xmp.SetStructField(kDM, "Tracks[1]/xmpDM:markers[1]", kDM, "startTime", "3");
  xmp.SetStructField(kDM, "Tracks[1]/xmpDM:markers[1]", kOwnNS, "rating", "5");

  Markers read;
  ReadAllMarkers(xmp, read);
  ASSERT_EQ(read.size(), 1u);
  // Writes into the object the markers were read from, with the type they took from their track,
  // so they land in track 1 again.
  WriteAllMarkers(read, xmp, 25, 1);
  std::string rating;
  EXPECT_TRUE(xmp.GetStructField(kDM, "Tracks[1]/xmpDM:markers[1]", kOwnNS, "rating", &rating, nullptr));
  EXPECT_EQ(rating, "5");
}

// Markers read from a packet keep what they carry beyond their fields (a
// field of a namespace of the packet's own, one of a registered namespace no
// caller has asked for) after that packet's tree is gone, and write it into
// another document.
TEST(MarkerIO, ForeignFieldsOutliveTheTreeTheyWereReadFrom) {
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\""
      " xmlns:priv=\"http://example.com/ns/read-and-gone/\"><xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\">"
      "<xmpDM:trackName>T</xmpDM:trackName><xmpDM:markers><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
      "<xmpDM:startTime>5</xmpDM:startTime><xmpDM:fieldOfNoRecord>u</xmpDM:fieldOfNoRecord>"
      "<priv:rating>3</priv:rating></rdf:li></rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  Markers read;
  {
    // The inner scope destroys the source object before anything is written, so the markers cannot
    // lean on its tree.
    SXMPMeta source(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    ReadAllMarkers(source, read);
  }
  ASSERT_EQ(read.size(), 1u);
  for (int i = 0; i < 50; ++i) {  // other packets and namespaces in the freed memory
    const std::string other =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:zz=\"urn:passing:" + std::to_string(i) +
        "\"><zz:a>1</zz:a></rdf:Description></rdf:RDF></x:xmpmeta>";
    SXMPMeta passing(other.data(), static_cast<XMP_StringLen>(other.size()));
  }
  SXMPMeta target;
  WriteAllMarkers(read, target, 25, 1);
  read.clear();  // the markers, and with them what they kept, are gone too
  std::string text;
  // The searches below look for whole elements, so they depend on the serializer writing simple
  // fields as child elements and not as attributes.
  target.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
  EXPECT_NE(text.find("<xmpDM:fieldOfNoRecord>u</xmpDM:fieldOfNoRecord>"), std::string::npos) << text;
  // The prefix declaration must be in the output as well, or the priv element would not be
  // well-formed in the new document.
  EXPECT_NE(text.find("xmlns:priv=\"http://example.com/ns/read-and-gone/\""), std::string::npos) << text;
  EXPECT_NE(text.find("<priv:rating>3</priv:rating>"), std::string::npos) << text;
}

}  // namespace
