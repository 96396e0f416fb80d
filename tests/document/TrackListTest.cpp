// The track list of a temporal document and its xmpDM:Tracks layout.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "DocumentTestSupport.h"
#include "ExifToolFixtures.h"
#include "records/KeywordCodec.h"

namespace {

using qelchrono::KeywordCodec;
using qelchrono::XMPCuePointParam;
using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPQELTagDescription;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;
using namespace qelchrono_test;

// Tests how tracks and markers are stored in an XMP object and read back. TrackRoundTrip saves a
// built document and checks it twice, once through serialized text and a second document, once
// property by property. HandWrittenTrack skips the writer and sets the properties itself, to reach
// input the writer would not produce. The remaining tests cover long tracks, lookup, deletion, the
// dirty mark and a file from exiftool. In all of them tracks reach the XMP object at
// PrepareForSave and come from it at OpenXMP, so edits have to fall on the right side of those
// calls.
typedef XMPTemporalMetadataInfo Info;

// Ticks of `frames` frames at numerator/denominator (exact for the rates used here).
std::int64_t Frames(std::int64_t frames, std::int64_t numerator, std::int64_t denominator) {
  // Multiplies before dividing, because 1001 / 30000 alone would truncate to 0. Frames(30, 30000,
  // 1001) is 30 * 1001 / 30000 = 1.001 seconds of ticks.
  return frames * denominator * kTicks / numerator;
}

// Uses the constructor without rates, so the times are written at the rate of the track the marker
// is added to. The other text fields stay empty.
Info ShortMarker(const char* name, std::int64_t start, std::int64_t duration, const char* type, const char* id,
                 std::vector<XMPCuePointParam> cuePoints = {}) {
  return Info(name, "", start, duration, type, "", "", "", cuePoints, "", "", id, nullptr);
}

std::string Text(const XMPTemporalMetadataInfo& info, Info::_infoFieldEnum field) {
  return *info.GetMarkerFieldPtr(field);
}

// The result of the lookup is not passed on: a missing field gives the same "" as an empty one.
// Use HasField where the difference matters. Steps after the first in structPath need the xmpDM:
// prefix.
std::string Field(const SXMPMeta& xmp, const std::string& structPath, const char* field) {
  std::string value;
  xmp.GetStructField(kDM, structPath.c_str(), kDM, field, &value, nullptr);
  return value;
}

bool HasField(const SXMPMeta& xmp, const std::string& structPath, const char* field) {
  return xmp.DoesStructFieldExist(kDM, structPath.c_str(), kDM, field);
}

// The markers of a track as a vector, in key order.
std::vector<Info> Markers(const XMPTrack& track) {
  // Holds copies, so tests can index markers by position and keep them whatever happens to the
  // track later.
  std::vector<Info> markers;
  for (const auto& entry : track.GetMarkers()) markers.push_back(entry.second);
  return markers;
}

std::string TrackName(const XMPTrack& track) {
  std::string name;
  track.GetTrackName(&name);
  return name;
}

std::string TrackType(const XMPTrack& track) {
  std::string type;
  track.GetTrackType(&type);
  return type;
}

// A document with a 25/1 video track, a 30000/1001 comment track and an
// empty 1/1 track, holding markers with every kind of field.
class TrackRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    keyword_ = XMPKeywordData("Sunset", XMPKeywordExtension(XMPQELTagDescription("p", 0xFF112233u, 2)));

    // The name given here does not last: AddTrack below stores the track under its own first
    // argument.
    XMPTrack video("ignored", "Video", 25, 1);
    // Same type as its track, zero duration, identifier, cue point, keyword.
    Info intro = ShortMarker("Intro", 2 * kTicks, 0, "Video", "id-intro", {XMPCuePointParam("a", "1")});
    intro.AddKeyword(keyword_);
    video.AddMarker(intro);
    // Its own rate, every text field, no identifier.
    video.AddMarker(Info("Own rate", "comment <&>", Frames(30, 30000, 1001), 30000, 1001, Frames(60, 30000, 1001),
                         30000, 1001, "Chapter", "http://example.com/?a=1&b=2", "_blank", "Event",
                         {XMPCuePointParam("k1", "v1"), XMPCuePointParam("k2", "")}, "Narrator", "0.75", nullptr,
                         nullptr));
    // Open-ended.
    video.AddMarker(ShortMarker("Open", 4 * kTicks, kUnspecified, "Cue", "id-open"));
    // Both markers of this track start at frame 10, so their order after reading shows whether
    // equal starts keep the order of adding. The second has no type, identifier or duration.
    XMPTrack comments("ignored", "Comment", 30000, 1001);
    comments.AddMarker(ShortMarker("Note", Frames(10, 30000, 1001), Frames(30, 30000, 1001), "Comment", "id-note"));
    comments.AddMarker(ShortMarker("Überblick – 概要", Frames(10, 30000, 1001), 0, "", ""));

    document_.NewXMP(&xmp_, "", 0);
    document_.AddTrack("Video 1", video);
    document_.AddTrack("Comments", comments);
    // The barest track possible: no name, type or markers, and the default rate of 1/1.
    document_.AddTrack("", XMPTrack());
    // Writes the list into xmp_. The tests of this fixture inspect xmp_ directly, so without this
    // call they would find no tracks.
    document_.PrepareForSave("", 0);
  }

  XMPKeywordData keyword_{"", XMPKeywordExtension()};
  // Declared before document_, which is given its address, so it is destroyed after it.
  SXMPMeta xmp_;
  XMPDocOpsTemporal document_;
};

// Goes through text and a separate document, so nothing can be answered from the state of the
// document that wrote it.
TEST_F(TrackRoundTrip, SavedParsedAndOpenedGivesBackEveryField) {
  SXMPMeta parsed = Reparse(xmp_);
  XMPDocOpsTemporal reopened;
  reopened.OpenXMP(&parsed, "", 0);
  // An assertion, because the three references below index the list directly. They stay usable as
  // long as the list of reopened is not changed.
  ASSERT_EQ(reopened.TrackListIteratorEnd() - reopened.TrackListIteratorBegin(), 3);
  const XMPTrack& video = reopened.TrackListIteratorBegin()[0];
  const XMPTrack& comments = reopened.TrackListIteratorBegin()[1];
  const XMPTrack& empty = reopened.TrackListIteratorBegin()[2];

  EXPECT_EQ(TrackName(video), "Video 1");
  EXPECT_EQ(TrackType(video), "Video");
  EXPECT_EQ(video.GetFrameRateNumerator(), 25);
  EXPECT_EQ(video.GetFrameRateDenominator(), 1);
  EXPECT_EQ(TrackName(comments), "Comments");
  EXPECT_EQ(comments.GetFrameRateNumerator(), 30000);
  EXPECT_EQ(comments.GetFrameRateDenominator(), 1001);
  EXPECT_EQ(TrackName(empty), "");
  EXPECT_EQ(TrackType(empty), "");
  EXPECT_EQ(empty.GetFrameRateNumerator(), 1);
  EXPECT_EQ(empty.GetFrameRateDenominator(), 1);
  EXPECT_TRUE(empty.GetMarkers().empty());

  // Start-time order, not the order of adding: "Own rate" starts at 1.001 s, "Intro" at 2 s and
  // "Open" at 4 s.
  const std::vector<Info> v = Markers(video);
  ASSERT_EQ(v.size(), 3u);
  // Own rate: times and rates as written, every text.
  EXPECT_EQ(v[0].GetStartTime(), Frames(30, 30000, 1001));
  // This rate can only come from the time text of the marker, as the track runs at 25/1.
  EXPECT_EQ(v[0].GetStartTimeFrameRateNumerator(), 30000);
  EXPECT_EQ(v[0].GetStartTimeFrameRateDenominator(), 1001);
  EXPECT_EQ(v[0].GetDuration(), Frames(60, 30000, 1001));
  EXPECT_EQ(v[0].GetDurationFrameRateNumerator(), 30000);
  EXPECT_EQ(v[0].GetDurationFrameRateDenominator(), 1001);
  EXPECT_EQ(Text(v[0], Info::kInfoField_Name), "Own rate");
  EXPECT_EQ(Text(v[0], Info::kInfoField_Comment), "comment <&>");
  EXPECT_EQ(Text(v[0], Info::kInfoField_MarkerType), "Chapter");
  EXPECT_EQ(Text(v[0], Info::kInfoField_Location), "http://example.com/?a=1&b=2");
  EXPECT_EQ(Text(v[0], Info::kInfoField_Target), "_blank");
  EXPECT_EQ(Text(v[0], Info::kInfoField_CuePointType), "Event");
  EXPECT_EQ(Text(v[0], Info::kInfoField_Speaker), "Narrator");
  EXPECT_EQ(Text(v[0], Info::kInfoField_Probability), "0.75");
  EXPECT_EQ(Text(v[0], Info::kInfoField_MarkerID), "");
  EXPECT_EQ(v[0].GetCuePointParamList(),
            (std::vector<XMPCuePointParam>{XMPCuePointParam("k1", "v1"), XMPCuePointParam("k2", "")}));
  EXPECT_TRUE(v[0].GetKeywords().empty());

  // Same type as the track: read back with the track's type; zero duration;
  // identifier and keyword restored, neither left among the cue points.
  EXPECT_EQ(Text(v[1], Info::kInfoField_Name), "Intro");
  EXPECT_EQ(v[1].GetStartTime(), 2 * kTicks);
  // The marker was built without a rate and its time text holds none, so the track's rate is
  // filled in. The same goes for the duration, which is not stored at all when zero.
  EXPECT_EQ(v[1].GetStartTimeFrameRateNumerator(), 25);
  EXPECT_EQ(v[1].GetStartTimeFrameRateDenominator(), 1);
  EXPECT_EQ(v[1].GetDuration(), 0);
  EXPECT_EQ(v[1].GetDurationFrameRateNumerator(), 25);
  // The writer leaves out a type equal to the track's, and the reader leaves the marker's own
  // field empty. Code that needs the effective type has to fall back on the track.
  EXPECT_EQ(Text(v[1], Info::kInfoField_MarkerType), "");
  EXPECT_EQ(Text(v[1], Info::kInfoField_MarkerID), "id-intro");
  // Three cue points were stored for this marker: its own, the identifier and the keyword. Only
  // its own may show up in the list.
  EXPECT_EQ(v[1].GetCuePointParamList(), std::vector<XMPCuePointParam>{XMPCuePointParam("a", "1")});
  EXPECT_EQ(v[1].GetKeywords(), std::vector<XMPKeywordData>{keyword_});

  EXPECT_EQ(Text(v[2], Info::kInfoField_Name), "Open");
  EXPECT_EQ(v[2].GetDuration(), kUnspecified);
  // "Cue" differs from the track's "Video", so this type is stored with the marker.
  EXPECT_EQ(Text(v[2], Info::kInfoField_MarkerType), "Cue");
  EXPECT_EQ(Text(v[2], Info::kInfoField_MarkerID), "id-open");

  const std::vector<Info> c = Markers(comments);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(Text(c[0], Info::kInfoField_Name), "Note") << "equal start times keep their order";
  EXPECT_EQ(c[0].GetStartTime(), Frames(10, 30000, 1001));
  EXPECT_EQ(c[0].GetDuration(), Frames(30, 30000, 1001));
  EXPECT_EQ(c[0].GetDurationFrameRateNumerator(), 30000);
  EXPECT_EQ(c[0].GetDurationFrameRateDenominator(), 1001);
  EXPECT_EQ(Text(c[1], Info::kInfoField_Name), "Überblick – 概要");
  EXPECT_EQ(Text(c[1], Info::kInfoField_MarkerID), "");
}

// A long track is written a part of its markers at a time, and equal
// durations share one time text: every marker comes back as it was, a
// duration at a rate of its own is not taken for an equal one at the
// track's, and a fault is reported with the marker's number in the track.
TEST(TrackList, ALongTrackComesBackWholeAndItsFaultsAreNumberedInIt) {
  const XMPKeywordData keyword("Sunset", XMPKeywordExtension(XMPQELTagDescription("p", 0xFF112233u, 2)));
  XMPTrack track("ignored", "Video", 25, 1);
  // Enough markers for the writer to need more than one part, which is what this test is about.
  const int kCount = 700;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "Marker " + std::to_string(i);
    // Runs of equal durations, one of them broken by the same ticks given
    // at a rate of their own.
    if (i == 300) {
      // 40 frames at 25 and 80 frames at 50 are both 1.6 s. The ticks equal those of the
      // neighbours while the text must differ, so a text reused on equal ticks alone would be
      // caught.
      track.AddMarker(Info(std::string(name), "", Frames(i, 25, 1), 25, 1, Frames(40, 25, 1), 50, 1, "", "", "", "",
                           {}, "", "", "", nullptr));
      continue;
    }
    // The duration changes from 40 to 12 frames at marker 500, ending one run of equal durations
    // and starting another. The cue point holds the number, so swapped markers would show.
    Info marker = ShortMarker(name.c_str(), Frames(i, 25, 1), Frames(i < 500 ? 40 : 12, 25, 1), "Video",
                              ("id-" + std::to_string(i)).c_str(), {XMPCuePointParam("n", std::to_string(i))});
    // Marks eight markers, 0, 97 and so on up to 679, so markers with and without keywords are
    // mixed along the track.
    if (i % 97 == 0) marker.AddKeyword(keyword);
    track.AddMarker(marker);
    // Markers that start together, where the map is split to be walked.
    if (i == 175) {
      // These follow marker 175 as indexes 176 to 178 and push every later marker up by three. The
      // track ends with 703 markers, and marker 300 sits at index 303.
      for (const char* same : {"Same a", "Same b", "Same c"}) track.AddMarker(ShortMarker(same, Frames(i, 25, 1), 0, "", ""));
    }
  }
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  document.AddTrack("Long", track);
  document.PrepareForSave("", 0);

  SXMPMeta parsed = Reparse(xmp);
  XMPDocOpsTemporal reopened;
  reopened.OpenXMP(&parsed, "", 0);
  ASSERT_EQ(reopened.TrackListIteratorEnd() - reopened.TrackListIteratorBegin(), 1);
  const std::vector<Info> read = Markers(reopened.TrackListIteratorBegin()[0]);
  const std::vector<Info> written = Markers(track);
  // The loop indexes both vectors with one counter, so the sizes have to match first.
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(read[i], Info::kInfoField_Name), Text(written[i], Info::kInfoField_Name));
    EXPECT_EQ(Text(read[i], Info::kInfoField_MarkerID), Text(written[i], Info::kInfoField_MarkerID));
    EXPECT_EQ(read[i].GetStartTime(), written[i].GetStartTime());
    EXPECT_EQ(read[i].GetDuration(), written[i].GetDuration());
    // Compared with literals, since most markers were built without a rate and only get the
    // track's on reading. Index 303 is marker 300, the one with its own rate.
    EXPECT_EQ(read[i].GetDurationFrameRateNumerator(), i == 303 ? 50 : 25);
    EXPECT_EQ(read[i].GetCuePointParamList(), written[i].GetCuePointParamList());
    EXPECT_EQ(read[i].GetKeywords(), written[i].GetKeywords());
  }
  // The first of the markers at the first split time, and those after it.
  EXPECT_EQ(Text(read[175], Info::kInfoField_Name), "Marker 175");
  EXPECT_EQ(Text(read[176], Info::kInfoField_Name), "Same a");
  EXPECT_EQ(Text(read[178], Info::kInfoField_Name), "Same c");
  // XMP array items count from 1, so item 304 is index 303. The next marker returns to the track's
  // rate and is written as plain "40".
  EXPECT_EQ(Field(parsed, "xmpDM:Tracks[1]/xmpDM:markers[304]", "duration"), "80f50");
  EXPECT_EQ(Field(parsed, "xmpDM:Tracks[1]/xmpDM:markers[305]", "duration"), "40");

  // A NUL in the name of the marker after number 650 (in the third part):
  // refused, numbered from the start of the track.
  XMPTrack spoiled = track;
  // The explicit length keeps the NUL, where a plain literal would end at "a". The marker shares
  // its start with marker 650 and was added later, so it comes right after it.
  Info bad(std::string("a\0b", 3), "", Frames(650, 25, 1), 0, 0, 0, 0, 0, "", "", "", "", {}, "", "", "", nullptr);
  spoiled.AddMarker(bad);
  SXMPMeta target;
  XMPDocOpsTemporal writer;
  writer.NewXMP(&target, "", 0);
  writer.AddTrack("Long", spoiled);
  try {
    writer.PrepareForSave("", 0);
    // Without this the test would pass when nothing is thrown.
    ADD_FAILURE() << "a NUL was written";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode);
    // The number counts from 0: markers 0 to 650 and the three extra ones make 654 before it. Only
    // the start of the message is checked, so the rest may vary.
    EXPECT_EQ(std::string(e.GetErrMsg()).rfind("Marker record 654: ", 0), 0u) << e.GetErrMsg();
  }
}

TEST_F(TrackRoundTrip, RawXMPFollowsTheTracksLayout) {
  XMP_OptionBits options = 0;
  ASSERT_TRUE(xmp_.GetProperty(kDM, "Tracks", nullptr, &options));
  // The mask also covers the flags for ordered and alternative arrays. Comparing the whole masked
  // value rules those out, which testing the array bit alone would not.
  EXPECT_EQ(options & kXMP_PropArrayFormMask, kXMP_PropValueIsArray) << "an unordered array";
  ASSERT_EQ(xmp_.CountArrayItems(kDM, "Tracks"), 3);
  for (const char* item : {"Tracks[1]", "Tracks[2]", "Tracks[3]"}) {
    ASSERT_TRUE(xmp_.GetProperty(kDM, item, nullptr, &options));
    EXPECT_NE(options & kXMP_PropValueIsStruct, 0u) << item;
  }

  EXPECT_EQ(Field(xmp_, "Tracks[1]", "trackName"), "Video 1");
  EXPECT_EQ(Field(xmp_, "Tracks[1]", "trackType"), "Video");
  // A denominator of 1 is left out of the text; any other follows an "s", as in the next line.
  EXPECT_EQ(Field(xmp_, "Tracks[1]", "frameRate"), "f25");
  EXPECT_EQ(Field(xmp_, "Tracks[2]", "frameRate"), "f30000s1001");
  // Empty texts are not stored, and neither is an empty marker array, but the rate is written even
  // when it is the default.
  EXPECT_FALSE(HasField(xmp_, "Tracks[3]", "trackName"));
  EXPECT_FALSE(HasField(xmp_, "Tracks[3]", "trackType"));
  EXPECT_EQ(Field(xmp_, "Tracks[3]", "frameRate"), "f1");
  EXPECT_FALSE(HasField(xmp_, "Tracks[3]", "markers"));

  ASSERT_TRUE(xmp_.GetProperty(kDM, "Tracks[1]/xmpDM:markers", nullptr, &options));
  EXPECT_NE(options & kXMP_PropValueIsArray, 0u);
  ASSERT_EQ(xmp_.CountArrayItems(kDM, "Tracks[1]/xmpDM:markers"), 3);

  // In start-time order: the own-rate marker first, with its rate in the text.
  const std::string ownRate = "Tracks[1]/xmpDM:markers[1]";
  // The number counts frames at the rate that follows it, not at the track's 25.
  EXPECT_EQ(Field(xmp_, ownRate, "startTime"), "30f30000s1001");
  EXPECT_EQ(Field(xmp_, ownRate, "duration"), "60f30000s1001");
  EXPECT_EQ(Field(xmp_, ownRate, "type"), "Chapter");
  EXPECT_FALSE(HasField(xmp_, ownRate, "guid"));

  const std::string intro = "Tracks[1]/xmpDM:markers[2]";
  // 2 s at 25 frames per second. The time has no rate in its text, so it only has meaning together
  // with the track's.
  EXPECT_EQ(Field(xmp_, intro, "startTime"), "50");
  EXPECT_FALSE(HasField(xmp_, intro, "duration")) << "a zero duration is not written";
  EXPECT_FALSE(HasField(xmp_, intro, "type")) << "the type equals the track's";
  EXPECT_EQ(Field(xmp_, intro, "guid"), "id-intro");
  const std::string cues = intro + "/xmpDM:cuePointParams";
  // The order is fixed: the marker's own cue points, then the identifier, then keywords. The
  // identifier is therefore stored both here and in the guid field.
  ASSERT_EQ(xmp_.CountArrayItems(kDM, cues.c_str()), 3);
  EXPECT_EQ(Field(xmp_, cues + "[1]", "key"), "a");
  EXPECT_EQ(Field(xmp_, cues + "[2]", "key"), "marker_guid");
  EXPECT_EQ(Field(xmp_, cues + "[2]", "value"), "id-intro");
  EXPECT_EQ(Field(xmp_, cues + "[3]", "key"), KeywordCodec::kPrefix + keyword_.m_ID);

  const std::string open = "Tracks[1]/xmpDM:markers[3]";
  EXPECT_EQ(Field(xmp_, open, "startTime"), "100");
  EXPECT_EQ(Field(xmp_, open, "duration"), "maximum");

  // The ticks were computed from 30000/1001, the rate of this track, so they come back as a whole
  // frame count without a suffix.
  EXPECT_EQ(Field(xmp_, "Tracks[2]/xmpDM:markers[1]", "startTime"), "10");
  EXPECT_EQ(Field(xmp_, "Tracks[2]/xmpDM:markers[1]", "duration"), "30");
  EXPECT_FALSE(HasField(xmp_, "Tracks[2]/xmpDM:markers[2]", "guid"));
  // With neither cue points, identifier nor keywords there is nothing to hold, and no empty array
  // is left.
  EXPECT_FALSE(HasField(xmp_, "Tracks[2]/xmpDM:markers[2]", "cuePointParams"));
}

// A metadata object with one track whose markers are set field by field.
class HandWrittenTrack : public testing::Test {
 protected:
  void SetUp() override {
    // The array does not exist yet; the form flag lets this call create it along with its first
    // item, an empty struct for the fields below.
    xmp_.AppendArrayItem(kDM, "Tracks", kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
    xmp_.SetStructField(kDM, "Tracks[1]", kDM, "trackType", "Comment");
    xmp_.SetStructField(kDM, "Tracks[1]", kDM, "frameRate", "f25");
  }
  std::string AddMarker(const char* start) {
    xmp_.AppendArrayItem(kDM, "Tracks[1]/xmpDM:markers", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
    // last() is resolved each time the path is used, so the returned path means the newest marker.
    // Finish a marker, cue points included, before adding the next one, or the fields land on the
    // wrong marker.
    const std::string path = "Tracks[1]/xmpDM:markers[last()]";
    xmp_.SetStructField(kDM, path.c_str(), kDM, "startTime", start);
    return path;
  }
  void AddCue(const std::string& marker, const char* key, const char* value) {
    const std::string cues = marker + "/xmpDM:cuePointParams";
    // The first call for a marker creates its cue point array. Keys may repeat, since each call
    // appends a new item.
    xmp_.AppendArrayItem(kDM, cues.c_str(), kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
    xmp_.SetStructField(kDM, (cues + "[last()]").c_str(), kDM, "key", key);
    xmp_.SetStructField(kDM, (cues + "[last()]").c_str(), kDM, "value", value);
  }
  std::vector<Info> ReadMarkers() {
    // Reads xmp_ as it stands, so the markers have to be complete before this call. Only the first
    // track is looked at.
    document_.OpenXMP(&xmp_, "", 0);
    return Markers(*document_.TrackListIteratorBegin());
  }
  SXMPMeta xmp_;
  XMPDocOpsTemporal document_;
};

TEST_F(HandWrittenTrack, MarkerGuidCuePointGivesTheIdentifierOnlyWithoutAGuidField) {
  const std::string withGuid = AddMarker("1");
  xmp_.SetStructField(kDM, withGuid.c_str(), kDM, "guid", "from-field");
  // Loses against the guid field, yet must not turn up as an ordinary cue point either.
  AddCue(withGuid, "marker_guid", "from-cue");
  AddCue(withGuid, "other", "x");
  const std::string withoutGuid = AddMarker("2");
  AddCue(withoutGuid, "marker_guid", "from-cue");

  const std::vector<Info> markers = ReadMarkers();
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(Text(markers[0], Info::kInfoField_MarkerID), "from-field");
  EXPECT_EQ(markers[0].GetCuePointParamList(), std::vector<XMPCuePointParam>{XMPCuePointParam("other", "x")});
  EXPECT_EQ(Text(markers[1], Info::kInfoField_MarkerID), "from-cue");
  EXPECT_TRUE(markers[1].GetCuePointParamList().empty());
}

TEST_F(HandWrittenTrack, KeywordsThatDoNotDecodeAreDropped) {
  const std::string marker = AddMarker("1");
  // The only entry that decodes. The identifier of the keyword is the part of the key after the
  // prefix, here "good".
  AddCue(marker, "keywordExtQELv1_good", R"({"name":"n","payload":"","color":1,"index":2})");
  // Valid JSON, but the color is a text instead of a number. The entry is dropped without
  // affecting the marker or its other cue points.
  AddCue(marker, "keywordExtQELv1_textcolor", R"({"name":"n","color":"red"})");
  AddCue(marker, "keywordExtQELv1_notjson", "{");
  // Lacks the final underscore of the prefix, so it is no keyword and stays in the cue point list.
  AddCue(marker, "keywordExtQELv1", "an ordinary cue point");

  const std::vector<Info> markers = ReadMarkers();
  ASSERT_EQ(markers.size(), 1u);
  ASSERT_EQ(markers[0].GetKeywords().size(), 1u);
  EXPECT_EQ(markers[0].GetKeywords()[0].m_ID, "good");
  EXPECT_EQ(markers[0].GetKeywords()[0].m_Extension.m_TagDescription.m_Index, 2);
  EXPECT_EQ(markers[0].GetCuePointParamList(),
            std::vector<XMPCuePointParam>{XMPCuePointParam("keywordExtQELv1", "an ordinary cue point")});
}

TEST_F(HandWrittenTrack, TimesAreReadAtTheTrackRateUnlessTheTextCarriesOne) {
  AddMarker("10");
  // 30 frames at 30000/1001 are 1.001 s, later than the 0.4 s of 10 frames at 25, so this marker
  // stays second.
  const std::string own = AddMarker("30f30000s1001");
  xmp_.SetStructField(kDM, own.c_str(), kDM, "duration", "maximum");
  const std::vector<Info> markers = ReadMarkers();
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].GetStartTime(), Frames(10, 25, 1));
  EXPECT_EQ(markers[0].GetDuration(), 0) << "no duration reads as 0";
  EXPECT_EQ(markers[1].GetStartTime(), Frames(30, 30000, 1001));
  EXPECT_EQ(markers[1].GetStartTimeFrameRateNumerator(), 30000);
  EXPECT_EQ(markers[1].GetStartTimeFrameRateDenominator(), 1001);
  EXPECT_EQ(markers[1].GetDuration(), kUnspecified);
  // "maximum" carries no rate, so the duration takes the track's 25 although the start of the same
  // marker has its own rate.
  EXPECT_EQ(markers[1].GetDurationFrameRateNumerator(), 25);
}

TEST(TrackList, DocumentWithoutTracksHasAnEmptyListAndAnEmptyListRemovesTracks) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  EXPECT_EQ(document.TrackListIteratorBegin(), document.TrackListIteratorEnd());

  document.AddTrack("t", XMPTrack(25));
  document.PrepareForSave("", 0);
  EXPECT_TRUE(xmp.DoesPropertyExist(kDM, "Tracks"));
  // Removing the tracks in memory is followed by a save, which has to take out the whole property
  // that the first save wrote.
  document.DeleteAllTracks();
  document.PrepareForSave("", 0);
  EXPECT_FALSE(xmp.DoesPropertyExist(kDM, "Tracks"));
}

TEST(TrackList, LookupAndDeletionByTypeActOnTheFirstMatch) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  document.AddTrack("first", XMPTrack("x", "Cue", 25, 1));
  document.AddTrack("second", XMPTrack("y", "Cue", 25, 1));
  // A track named "Cue" but of another type, so a lookup that looked at names would be noticed.
  document.AddTrack("Cue", XMPTrack("z", "Audio", 25, 1));

  const std::string cue = "Cue";
  const std::string missing = "Video";
  ASSERT_NE(document.GetTrack(&cue), nullptr);
  EXPECT_EQ(TrackName(*document.GetTrack(&cue)), "first") << "AddTrack names the copy; lookup is by type";
  EXPECT_EQ(document.GetTrack(&missing), nullptr);
  EXPECT_EQ(document.GetTrack(nullptr), nullptr);

  // Removes one track only, after which the second of the same type becomes the first match.
  EXPECT_TRUE(document.DeleteTrack(&cue));
  EXPECT_EQ(TrackName(*document.GetTrack(&cue)), "second");
  EXPECT_FALSE(document.DeleteTrack(&missing));
  // DeleteTrack is overloaded for a type and for a track pointer; the cast picks one, as a bare
  // nullptr would be ambiguous.
  EXPECT_FALSE(document.DeleteTrack(static_cast<const std::string*>(nullptr)));

  // Deletion by pointer goes by place in the list, so a track that was never added is not found.
  const XMPTrack outsider;
  EXPECT_FALSE(document.DeleteTrack(&outsider));
  EXPECT_FALSE(document.DeleteTrack(static_cast<const XMPTrack*>(nullptr)));
  // After the earlier deletion index 1 is the audio track. The list is fetched anew below, as
  // iterators taken before a deletion should not be kept.
  EXPECT_TRUE(document.DeleteTrack(&document.TrackListIteratorBegin()[1]));
  ASSERT_EQ(document.TrackListIteratorEnd() - document.TrackListIteratorBegin(), 1);
  EXPECT_EQ(TrackName(*document.TrackListIteratorBegin()), "second");
}

TEST(TrackList, DeletionsThatFindNothingLeaveTheListUnmarked) {
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  const std::string type = "Cue";
  EXPECT_FALSE(document.DeleteTrack(&type));
  // A search without a match must not mark the document, or it would count as changed when nothing
  // was.
  EXPECT_FALSE(document.IsDirty());
  document.DeleteAllTracks();
  EXPECT_TRUE(document.IsDirty()) << "DeleteAllTracks marks the list also when it was empty";
}

TEST(TrackList, ChangesInPlaceAreSavedAfterTrackListChanged) {
  SXMPMeta xmp;
  XMPDocOpsTemporal writer;
  writer.NewXMP(&xmp, "", 0);
  writer.AddTrack("t", XMPTrack(25));
  writer.PrepareForSave("", 0);

  XMPDocOpsTemporal editor;
  editor.OpenXMP(&xmp, "", 0);
  // The iterator gives direct access to the stored track, so this edit does not pass through
  // AddTrack or DeleteTrack.
  editor.TrackListIteratorBegin()->SetTrackType("Chapter");
  editor.TrackListIteratorBegin()->AddMarker(ShortMarker("m", kTicks, 0, "Chapter", "id"));
  // Tells the document about the edits made through the iterator. It belongs after the last of
  // them and before PrepareForSave.
  editor.TrackListChanged();
  editor.PrepareForSave("", 0);
  EXPECT_EQ(Field(xmp, "Tracks[1]", "trackType"), "Chapter");
  // One second at the track's rate of 25, which shows that the rate survived the edit too.
  EXPECT_EQ(Field(xmp, "Tracks[1]/xmpDM:markers[1]", "startTime"), "25");
}

TEST(TrackList, ReadsTheEdgeCasesOfAFileWrittenByAnotherProgram) {
  QELCHRONO_SKIP_WITHOUT_EXIFTOOL();
  const std::string path = qelchrono_test_support::ExifToolFixturePath("tracks-edge-cases");
  ASSERT_FALSE(path.empty()) << "exiftool did not write the fixture";
  SXMPMeta xmp = ParseFile(path);
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  ASSERT_EQ(document.TrackListIteratorEnd() - document.TrackListIteratorBegin(), 4);
  const XMPTrack& bare = document.TrackListIteratorBegin()[0];
  EXPECT_EQ(TrackName(bare), "");
  EXPECT_EQ(TrackType(bare), "");
  const XMPTrack& noRate = document.TrackListIteratorBegin()[3];
  // A track without a rate counts in whole seconds, so the start below is three seconds of ticks.
  EXPECT_EQ(noRate.GetFrameRateNumerator(), 1);
  EXPECT_EQ(noRate.GetFrameRateDenominator(), 1);
  ASSERT_EQ(noRate.GetMarkers().size(), 1u);
  EXPECT_EQ(noRate.GetMarkers().begin()->second.GetStartTime(), 3 * kTicks);

  const XMPTrack& odd = document.TrackListIteratorBegin()[2];
  EXPECT_EQ(TrackName(odd), "Odd <&> \"q\"");
  const std::vector<Info> markers = Markers(odd);
  ASSERT_EQ(markers.size(), 4u);
  // "abc" reads as 0, -3 frames reverse the marker, "maximum" sorts last.
  EXPECT_EQ(Text(markers[0], Info::kInfoField_Name), "garbage numbers");
  EXPECT_EQ(markers[0].GetDuration(), Frames(12, 25, 1));
  EXPECT_EQ(Text(markers[1], Info::kInfoField_Name), "");
  EXPECT_EQ(Text(markers[2], Info::kInfoField_Name), "neg");
  // The start moved back from frame 12 by the 3 frames of the negative duration, which then reads
  // as positive.
  EXPECT_EQ(markers[2].GetStartTime(), Frames(9, 25, 1));
  EXPECT_EQ(markers[2].GetDuration(), Frames(3, 25, 1));
  ASSERT_EQ(markers[2].GetKeywords().size(), 1u);
  EXPECT_EQ(markers[2].GetKeywords()[0].m_Name, "Sunset");
  // The keyword was taken out of the cue points and the other two entries stayed.
  EXPECT_EQ(markers[2].GetCuePointParamList().size(), 2u);
  // The unspecified value is accepted as a start time and sorts behind the real times, so the
  // marker is kept.
  EXPECT_EQ(markers[3].GetStartTime(), kUnspecified);
}

}  // namespace
