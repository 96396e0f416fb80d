// How texts pass into XMP: whole, or refused with 205 naming the marker and
// the field. A NUL (XML cannot hold one) or an unpaired UTF-16 surrogate
// (UTF-8 cannot encode one) is never cut off or replaced, in any of a
// marker's texts, its cue points, its type (which names its track) or its ID,
// nor in a record written through the document's track list.

#include <qelchrono/InterchangeImport.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using qelchrono::CustomMarkerParam;
using qelchrono::Marker;
using qelcore::utility::UTF8to16;

typedef std::vector<boost::shared_ptr<Marker>> Markers;

Marker::UTF16String With(const char* before, char16_t unit, const char* after) {
  Marker::UTF16String text = UTF8to16(before);
  text.push_back(unit);
  text += UTF8to16(after);
  return text;
}

struct Field {
  const char* name;  // as the message names it
  std::function<void(Marker&, const Marker::UTF16String&)> set;
};

const Field kFields[] = {
    {"name", [](Marker& m, const Marker::UTF16String& t) { m.SetName(t); }},
    {"comment", [](Marker& m, const Marker::UTF16String& t) { m.SetComment(t); }},
    {"type", [](Marker& m, const Marker::UTF16String& t) { m.SetType(t); }},
    {"location", [](Marker& m, const Marker::UTF16String& t) { m.SetLocation(t); }},
    {"target", [](Marker& m, const Marker::UTF16String& t) { m.SetTarget(t); }},
    {"cue point type", [](Marker& m, const Marker::UTF16String& t) { m.SetCuePointType(t); }},
    {"speaker", [](Marker& m, const Marker::UTF16String& t) { m.SetSpeaker(t); }},
    {"probability", [](Marker& m, const Marker::UTF16String& t) { m.SetProbability(t); }},
    {"cue point key", [](Marker& m, const Marker::UTF16String& t) { m.SetCuePointList({CustomMarkerParam(t, u"v")}); }},
    {"cue point value", [](Marker& m, const Marker::UTF16String& t) { m.SetCuePointList({CustomMarkerParam(u"k", t)}); }},
};

// The second marker of the list carries the bad text.
void ExpectRefused(const std::function<void(Marker&)>& spoil, const std::string& field, const std::string& fault) {
  Markers markers = {boost::make_shared<Marker>(), boost::make_shared<Marker>()};
  markers[0]->SetName(u"fine");
  spoil(*markers[1]);
  SXMPMeta xmp;
  try {
    qelchrono::WriteAllMarkers(markers, xmp, 25, 1);
    ADD_FAILURE() << field << ": " << fault << " was written";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode) << field;
    EXPECT_EQ(std::string(e.GetErrMsg()), "WriteAllMarkers: marker 2: the " + field + " " + fault);
  }
}

TEST(MarkerIOText, NulAndUnpairedSurrogatesAreRefusedInEveryText) {
  const char* const nul = "holds a NUL character";
  const char* const surrogate = "holds an unpaired UTF-16 surrogate";
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    // In plain ASCII, after a non-ASCII character, and at the very start.
    ExpectRefused([&](Marker& m) { field.set(m, With("name", u'\0', "lost")); }, field.name, nul);
    ExpectRefused([&](Marker& m) { field.set(m, With("caf\xC3\xA9", u'\0', "lost")); }, field.name, nul);
    ExpectRefused([&](Marker& m) { field.set(m, With("", u'\0', "")); }, field.name, nul);
    ExpectRefused([&](Marker& m) { field.set(m, With("a", 0xD800, "b")); }, field.name, surrogate);
    ExpectRefused([&](Marker& m) { field.set(m, With("caf\xC3\xA9", 0xDC00, "")); }, field.name, surrogate);
  }
  ExpectRefused([](Marker& m) { m.SetMarkerID(std::string("id\0lost", 7)); }, "marker ID", nul);
}

// A long track is written a part at a time; which fault is reported does not
// depend on that: a NUL anywhere in the track wins over a control character
// (which XML cannot hold either) before it, and a control character in a
// later part names its place in the track.
TEST(MarkerIOText, FaultsOfALongTrackAreReportedAsForAShortOne) {
  const auto write = [](std::size_t controlAt, std::size_t nulAt) {
    Markers markers;
    for (std::size_t i = 0; i < 700; ++i) {
      markers.push_back(boost::make_shared<Marker>());
      markers.back()->SetStartTime(qelmediatypes::TickTime(static_cast<std::int64_t>(i)));
      markers.back()->SetName(u"marker");
    }
    markers[controlAt]->SetComment(u"bell\u0007");
    if (nulAt != 0) markers[nulAt]->SetSpeaker(With("a", u'\0', "b"));
    SXMPMeta xmp;
    try {
      qelchrono::WriteAllMarkers(markers, xmp, 25, 1);
      ADD_FAILURE() << "written";
    } catch (const XMP_Error& e) {
      // A refused text leaves no track; a fault the toolkit finds leaves
      // the track's item without markers.
      EXPECT_EQ(xmp.DoesPropertyExist(kXMP_NS_DM, "xmpDM:Tracks"), e.GetID() != kXMPErr_BadUnicode);
      EXPECT_FALSE(xmp.DoesPropertyExist(kXMP_NS_DM, "xmpDM:Tracks[1]/xmpDM:markers"));
      return std::to_string(e.GetID()) + " " + e.GetErrMsg();
    }
    return std::string();
  };
  EXPECT_EQ(write(3, 650), "205 WriteAllMarkers: marker 651: the speaker holds a NUL character");
  EXPECT_EQ(write(3, 0).rfind("5 Marker record 3: xmpDM:comment ", 0), 0u) << write(3, 0);
  EXPECT_EQ(write(600, 0).rfind("5 Marker record 600: xmpDM:comment ", 0), 0u) << write(600, 0);
}

// ASCII is copied four units at a time: a NUL is refused, and a character
// that is not ASCII converted, wherever it lies in a text of any length.
TEST(MarkerIOText, EveryPlaceOfEveryLengthIsLookedAt) {
  for (std::size_t length = 1; length <= 13; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", unit " << at);
      Marker::UTF16String text(length, u'a');
      text[at] = u'\0';
      ExpectRefused([&](Marker& m) { m.SetComment(text); }, "comment", "holds a NUL character");
      text[at] = u'\u00E9';
      Markers markers = {boost::make_shared<Marker>()};
      markers[0]->SetComment(text);
      SXMPMeta xmp;
      qelchrono::WriteAllMarkers(markers, xmp, 25, 1);
      Markers read;
      qelchrono::ReadAllMarkers(xmp, read);
      ASSERT_EQ(read.size(), 1u);
      EXPECT_TRUE(read[0]->GetCommentRef() == text);
    }
  }
}

TEST(MarkerIOText, WellFormedTextsSurviveWhole) {
  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>("id-\xC3\xA9");
  // U+1F600 as a surrogate pair, beside ASCII, Latin and tab/line breaks.
  const Marker::UTF16String text = u"a\u00E9\U0001F600\tb\nc";
  marker->SetName(text);
  marker->SetType(text);
  marker->SetCuePointList({CustomMarkerParam(u"k\U0001F600", text)});
  SXMPMeta xmp;
  qelchrono::WriteAllMarkers({marker}, xmp, 25, 1);
  Markers read;
  qelchrono::ReadAllMarkers(xmp, read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(*read[0], *marker);
}

// Records of the document's track list hold UTF-8: a NUL in any of their
// texts or cue points is refused when the list is written, as above.
TEST(MarkerIOText, TrackListRecordsRefuseANulToo) {
  using qelchrono::XMPCuePointParam;
  using qelchrono::XMPTemporalMetadataInfo;
  const std::string withNul("a\0b", 3);
  const std::vector<std::function<XMPTemporalMetadataInfo()>> records = {
      [&] {
        return XMPTemporalMetadataInfo(std::string(withNul), "", 0, 0, 0, 0, 0, 0, "", "", "", "", {}, "", "", "",
                                       nullptr);
      },
      [&] {
        return XMPTemporalMetadataInfo(std::string("n"), "", 0, 0, 0, 0, 0, 0, std::string(withNul), "", "", "", {},
                                       "", "", std::string("id"), nullptr);
      },
      [&] {
        return XMPTemporalMetadataInfo(std::string("n"), "", 0, 0, 0, 0, 0, 0, "", "", "", "", {}, "", "",
                                       std::string(withNul), nullptr);
      },
      [&] {
        return XMPTemporalMetadataInfo("n", "", 0, 0, "", "", "", "", {XMPCuePointParam("k", withNul)}, "", "",
                                       nullptr, nullptr);
      },
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SXMPMeta xmp;
    qelchrono::XMPDocOpsTemporal document;
    document.NewXMP(&xmp, "", 0);
    qelchrono::XMPTrack track(25, 1);
    track.AddMarker(records[i]());
    document.AddTrack("T", track);
    try {
      document.PrepareForSave("", 0);
      ADD_FAILURE() << "record " << i << " with a NUL was written";
    } catch (const XMP_Error& e) {
      EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode) << "record " << i;
    }
  }
}

// Interchange markers reach WriteTracks with their NULs (the readers refuse
// only bad UTF-8 and other control characters): a NUL is refused there,
// before the tracks change.
TEST(MarkerIOText, InterchangeTracksRefuseANulBeforeAnyChange) {
  SXMPMeta xmp;
  qelchrono::WriteAllMarkers({boost::make_shared<Marker>()}, xmp, 25, 1);
  const std::string before = [&] {
    std::string packet;
    xmp.SerializeToBuffer(&packet);
    return packet;
  }();
  std::vector<qelchrono::InterchangeMarker> markers(2);
  markers[1].markerID = std::string("id\0x", 4);
  try {
    qelchrono::InterchangeImport::WriteTracks(xmp, markers);
    FAIL() << "a NUL in a marker ID was written";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode);
    EXPECT_STREQ(e.GetErrMsg(), "interchange marker 2: the marker ID holds a NUL character");
  }
  std::string after;
  xmp.SerializeToBuffer(&after);
  EXPECT_EQ(after, before);
}

}  // namespace
