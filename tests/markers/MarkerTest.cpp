/*
 * Exercises Marker as a value: how it gets its identity, what a copy keeps, which fields equality
 * looks at, and how its texts and debug dump come out. The tests after the first start from one
 * filled marker and compare its getters, copies or printed form with the literals set there. The
 * text and dump tests repeat those literals, so a change to the helper has to be made there too.
 */
#include <qelchrono/Marker.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using qelchrono::CustomMarkerParam;
using qelchrono::Marker;
using qelcore::utility::Guid;
using qelcore::utility::UTF8to16;
using qelmediatypes::TickTime;

namespace {

// Gives the fields values that differ from those the equality test changes them to, so that no
// change there can be a no-op.
Marker FilledMarker() {
  Marker marker("marker-1");
  // U+1F600 takes a surrogate pair in UTF-16 and four bytes in UTF-8, which makes the name a check
  // on the conversions too.
  marker.SetName(u"Intro \U0001F600");
  marker.SetComment(u"c");
  marker.SetType(u"Chapter");
  marker.SetLocation(u"l");
  marker.SetTarget(u"t");
  marker.SetCuePointType(u"Event");
  marker.SetSpeaker(u"s");
  marker.SetProbability(u"0.5");
  marker.SetStartTime(TickTime(254016000000LL));
  marker.SetDuration(TickTime(TickTime::kUnspecified));
  marker.SetCuePointList({CustomMarkerParam(u"k", u"v"), CustomMarkerParam(u"k2", u"v2")});
  marker.SetExtension(std::make_shared<int>(1));
  return marker;
}

}  // namespace

TEST(Marker, NewMarkerTakesItsGuidTextAsMarkerID) {
  const Marker marker;
  EXPECT_FALSE(marker.GetGUID().IsNil());
  EXPECT_EQ(marker.GetMarkerID(), marker.GetGUID().AsUTF8String());
  EXPECT_EQ(marker.GetStartTime(), TickTime(0));
  EXPECT_EQ(marker.GetDuration(), TickTime(0));
  EXPECT_TRUE(marker.GetName().empty());
  EXPECT_TRUE(marker.GetCuePointList().empty());
  EXPECT_EQ(marker.GetExtension(), nullptr);
  // A temporary second marker shows that the GUID is made per object.
  EXPECT_NE(Marker().GetGUID(), marker.GetGUID());

  const Marker named("my-id");
  EXPECT_EQ(named.GetMarkerID(), "my-id");
  EXPECT_FALSE(named.GetGUID().IsNil());
}

TEST(Marker, CopiesWithAndWithoutNewIdentity) {
  const Marker original = FilledMarker();
  const Marker copy(original);
  EXPECT_EQ(copy, original);
  // Equality ignores the GUID, so the copied GUID needs a check of its own.
  EXPECT_EQ(copy.GetGUID(), original.GetGUID());
  // Both hold the same pointer: the extension object is shared, not cloned.
  EXPECT_EQ(copy.GetExtension(), original.GetExtension());

  const Marker same(original, false);
  EXPECT_EQ(same, original);
  EXPECT_EQ(same.GetGUID(), original.GetGUID());

  const Marker renewed(original, true);
  EXPECT_NE(renewed.GetGUID(), original.GetGUID());
  EXPECT_EQ(renewed.GetMarkerID(), renewed.GetGUID().AsUTF8String());
  EXPECT_NE(renewed, original);  // the marker ID differs
  EXPECT_EQ(renewed.GetName(), original.GetName());
  EXPECT_EQ(renewed.GetCuePointList(), original.GetCuePointList());

  // The target already has a GUID of its own from its constructor, which the assignment must
  // overwrite.
  Marker assigned;
  assigned = original;
  EXPECT_EQ(assigned, original);
  EXPECT_EQ(assigned.GetGUID(), original.GetGUID());
}

TEST(Marker, EqualityComparesIDTimesTextsAndCuePointsButNotGuidOrExtension) {
  const Marker base = FilledMarker();
  {
    Marker other = base;
    other.SetGuid(Guid::CreateUnique());
    other.SetExtension(nullptr);
    EXPECT_EQ(other, base);
    EXPECT_EQ(other.GetMarkerID(), "marker-1");  // SetGuid leaves the marker ID alone
  }
  struct Change {
    const char* what;
    void (*apply)(Marker&);
  };
  // Each entry alters one compared field. The name and type entries change only the case of the
  // first letter, so a comparison that folds case would fail here; the last two separate a changed
  // value from a changed count.
  const Change changes[] = {
      {"marker ID", [](Marker& m) { m.SetMarkerID("other"); }},
      {"start", [](Marker& m) { m.SetStartTime(TickTime(1)); }},
      {"duration", [](Marker& m) { m.SetDuration(TickTime(1)); }},
      {"name", [](Marker& m) { m.SetName(u"intro \U0001F600"); }},
      {"comment", [](Marker& m) { m.SetComment(u""); }},
      {"type", [](Marker& m) { m.SetType(u"chapter"); }},
      {"location", [](Marker& m) { m.SetLocation(u"x"); }},
      {"target", [](Marker& m) { m.SetTarget(u"x"); }},
      {"cue point type", [](Marker& m) { m.SetCuePointType(u"x"); }},
      {"speaker", [](Marker& m) { m.SetSpeaker(u"x"); }},
      {"probability", [](Marker& m) { m.SetProbability(u"x"); }},
      {"cue point value", [](Marker& m) { m.SetCuePointList({CustomMarkerParam(u"k", u"v"), CustomMarkerParam(u"k2", u"x")}); }},
      {"cue point count", [](Marker& m) { m.SetCuePointList({CustomMarkerParam(u"k", u"v")}); }},
  };
  for (const Change& change : changes) {
    Marker other = base;
    change.apply(other);
    EXPECT_NE(other, base) << change.what;
    // EXPECT_NE goes through operator!= and this line through operator==, so the two must agree.
    EXPECT_FALSE(other == base) << change.what;
  }
}

TEST(Marker, TextsComeBackAsSet) {
  const Marker marker = FilledMarker();
  EXPECT_EQ(marker.GetName(), UTF8to16("Intro \xF0\x9F\x98\x80"));
  EXPECT_EQ(marker.GetProbability(), u"0.5");
  EXPECT_EQ(marker.GetDuration().GetTicks(), TickTime::kUnspecified);
  ASSERT_EQ(marker.GetCuePointList().size(), 2u);
  EXPECT_EQ(marker.GetCuePointList()[1].GetKey(), u"k2");
  EXPECT_EQ(marker.GetCuePointList()[1].GetValue(), u"v2");
}

TEST(Marker, DebugDumpPrintsTextsAsUTF8) {
  Marker marker = FilledMarker();
  const Guid guid = Guid::CreateUnique();
  // The GUID is generated, so the test sets one it knows; the dump still shows marker-1 because
  // SetGuid does not touch the marker ID.
  marker.SetGuid(guid);
  testing::internal::CaptureStdout();
  marker.debug_Dump();
  // The unspecified duration prints as its raw tick value, and cue points are numbered from 1
  // although the list is indexed from 0.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "      [DEBUG qelchrono::Marker::debug_Dump()] Entering\n"
            "        m_markerID=     'marker-1'\n"
            "        m_guid=         '" + guid.AsUTF8String() + "'\n"
            "        m_startTime=    '254016000000'\n"
            "        m_duration=     '9223372036854775807'\n"
            "        m_name=         'Intro \xF0\x9F\x98\x80'\n"
            "        m_comment=      'c'\n"
            "        m_type=         'Chapter'\n"
            "        m_location=     'l'\n"
            "        m_target=       't'\n"
            "        m_cuePointType= 'Event'\n"
            "        m_speaker=      's'\n"
            "        m_probability=  '0.5'\n"
            "        m_cuePointList:\n"
            "          CuePoint[1]: 'k'='v'\n"
            "          CuePoint[2]: 'k2'='v2'\n"
            "      [DEBUG qelchrono::Marker::debug_Dump()] Exiting\n"
            "\n");
}
