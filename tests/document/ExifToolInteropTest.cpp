// Tracks and markers compared with what ExifTool reports: files ExifTool
// wrote are read as it reads them, and ExifTool reads what we write.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "CorpusLocation.h"
#include "DocumentTestSupport.h"
#include "ExifToolFixtures.h"

namespace {

using nlohmann::json;
using qelchrono::XMPCuePointParam;
using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;
using namespace qelchrono_test;

// Checks the track reader and writer against exiftool in both directions. CompareFile opens a file
// with XMPDocOpsTemporal, takes exiftool's JSON report of the same file, turns each reported
// marker into an ExpectedMarker and compares the two track by track. The last test goes the other
// way: it builds a document, saves it to a temporary file and compares the report with literal
// JSON. Time texts are converted with the library's own converter, so CompareFile tests how fields
// are found and combined, not the time arithmetic itself.
typedef XMPTemporalMetadataInfo Info;

// exiftool's structured JSON of one file: its first (only) object.
json ExifToolJson(const std::string& path) {
  // -struct keeps tracks and markers nested and -n turns off print formatting, so values arrive as
  // stored. The path sits in single quotes and must not contain one itself.
  const std::string command = "exiftool -j -struct -n '" + path + "' 2>/dev/null";
  std::string output;
  // If the command cannot start or prints nothing, output stays empty and json::parse throws,
  // which fails the calling test.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  const json parsed = json::parse(output);
  return parsed.at(0);
}

// A member as text: exiftool prints numeric-looking values as numbers.
std::string TextOf(const json& object, const char* member) {
  // A missing member and an empty one both give "", which matches a marker field that was never
  // set. A number goes through dump, so 0.5 becomes "0.5" and 50 becomes "50".
  const auto found = object.find(member);
  if (found == object.end()) return "";
  return found->is_string() ? found->get<std::string>() : found->dump();
}

std::string FieldText(const Info& info, Info::_infoFieldEnum field) { return *info.GetMarkerFieldPtr(field); }

// What our reader should make of one marker as exiftool reports it.
struct ExpectedMarker {
  // An empty text means the member was not reported. Keywords are only counted, not decoded, so
  // their content is not compared here.
  std::string name, comment, type, location, target, cuePointType, speaker, probability, id;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::vector<XMPCuePointParam> params;
  std::size_t keywords = 0;
};

// The numerator and denominator are the track's rate, used for time texts that carry no rate of
// their own: "50" at 25/1 is two seconds of ticks.
ExpectedMarker Expect(const json& marker, std::int64_t numerator, std::int64_t denominator) {
  ExpectedMarker e;
  e.name = TextOf(marker, "Name");
  e.comment = TextOf(marker, "Comment");
  e.type = TextOf(marker, "Type");
  e.location = TextOf(marker, "Location");
  e.target = TextOf(marker, "Target");
  e.cuePointType = TextOf(marker, "CuePointType");
  e.speaker = TextOf(marker, "Speaker");
  e.probability = TextOf(marker, "Probability");
  e.id = TextOf(marker, "Guid");
  e.start = XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(TextOf(marker, "StartTime").c_str(), numerator,
                                                                denominator, kTicks);
  // A marker without a duration must read as 0, so the converter is given "0" in place of an empty
  // text.
  std::string duration = TextOf(marker, "Duration");
  e.duration = XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(duration.empty() ? "0" : duration.c_str(),
                                                                   numerator, denominator, kTicks);
  // A negative duration counts back from the start, so the earlier end becomes the start: start 12
  // with duration -3 becomes start 9 with duration 3.
  if (e.duration < 0) {  // a reversed marker
    e.start += e.duration;
    e.duration = -e.duration;
  }
  // The check comes first because operator[] on a const json object must not be used with a key
  // that is absent.
  if (marker.contains("CuePointParams")) {
    for (const json& cue : marker["CuePointParams"]) {
      const std::string key = TextOf(cue, "Key");
      const std::string value = TextOf(cue, "Value");
      if (key == "marker_guid") {
        // The guid field was read above and wins; this cue point only fills a gap. Either way it
        // is kept out of params, as the reader does not list it as a cue point.
        if (e.id.empty()) e.id = value;
      } else if (key.rfind("keywordExtQELv1_", 0) == 0) {
        // Every key with the prefix counts, even if its value would not decode. The reader drops
        // such keywords, so compared files need decodable ones.
        ++e.keywords;
      } else {
        e.params.emplace_back(key, value);
      }
    }
  }
  return e;
}

void CompareFile(const std::string& path) {
  SCOPED_TRACE(path);
  const json reported = ExifToolJson(path);
  SXMPMeta xmp = ParseFile(path);
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  // A file without tracks has no such member and is expected to open with an empty list.
  const json tracks = reported.value("Tracks", json::array());
  // The indexing below relies on equal counts. A failed assertion leaves only this function, so
  // callers go on to their next file.
  ASSERT_EQ(document.TrackListIteratorEnd() - document.TrackListIteratorBegin(),
            static_cast<std::ptrdiff_t>(tracks.size()));

  for (std::size_t t = 0; t < tracks.size(); ++t) {
    SCOPED_TRACE("track " + std::to_string(t + 1));
    const json& reportedTrack = tracks[t];
    const XMPTrack& track = document.TrackListIteratorBegin()[static_cast<std::ptrdiff_t>(t)];
    std::string text;
    track.GetTrackName(&text);
    EXPECT_EQ(text, TextOf(reportedTrack, "TrackName"));
    track.GetTrackType(&text);
    EXPECT_EQ(text, TextOf(reportedTrack, "TrackType"));
    const std::string rate = TextOf(reportedTrack, "FrameRate");
    // The rate is turned back into text because exiftool reports the stored text, such as
    // "f30000s1001" for 30000/1001.
    XMPDocOpsTemporal::CreateExternalFrameRateString(&text, track.GetFrameRateNumerator(),
                                                     track.GetFrameRateDenominator());
    // A track without a stored rate is read as 1/1, which is written "f1".
    EXPECT_EQ(text, rate.empty() ? "f1" : rate);

    std::vector<ExpectedMarker> expected;
    for (const json& marker : reportedTrack.value("Markers", json::array())) {
      expected.push_back(Expect(marker, track.GetFrameRateNumerator(), track.GetFrameRateDenominator()));
    }
    // The track yields its markers by start time and keeps file order among equal starts. A stable
    // sort gives the same order, so both sides can be walked in step.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ExpectedMarker& a, const ExpectedMarker& b) { return a.start < b.start; });
    ASSERT_EQ(track.GetMarkers().size(), expected.size());
    std::size_t m = 0;
    for (const auto& entry : track.GetMarkers()) {
      const Info& got = entry.second;
      const ExpectedMarker& e = expected[m++];
      SCOPED_TRACE("marker " + e.name);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Name), e.name);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Comment), e.comment);
      EXPECT_EQ(FieldText(got, Info::kInfoField_MarkerType), e.type);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Location), e.location);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Target), e.target);
      EXPECT_EQ(FieldText(got, Info::kInfoField_CuePointType), e.cuePointType);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Speaker), e.speaker);
      EXPECT_EQ(FieldText(got, Info::kInfoField_Probability), e.probability);
      EXPECT_EQ(FieldText(got, Info::kInfoField_MarkerID), e.id);
      EXPECT_EQ(got.GetStartTime(), e.start);
      EXPECT_EQ(got.GetDuration(), e.duration);
      EXPECT_EQ(got.GetCuePointParamList(), e.params);
      EXPECT_EQ(got.GetKeywords().size(), e.keywords);
    }
  }
}

TEST(ExifToolInterop, FilesWrittenByExifToolReadAsExifToolReportsThem) {
  QELCHRONO_SKIP_WITHOUT_EXIFTOOL();
  for (const auto& fixture : qelchrono_test_support::ExifToolFixtures()) {
    const std::string path = qelchrono_test_support::ExifToolFixturePath(fixture.name);
    ASSERT_FALSE(path.empty()) << "exiftool did not write " << fixture.name;
    CompareFile(path);
  }
}

TEST(ExifToolInterop, CorpusFilesWrittenByExifToolReadAsExifToolReportsThem) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  QELCHRONO_SKIP_WITHOUT_EXIFTOOL();
  const std::filesystem::path folder = std::filesystem::path(qelchrono_test_support::CorpusDir()) / "clients/exiftool";
  // Counted so that a folder without matching files fails instead of passing with nothing
  // compared.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".xmp") continue;
    CompareFile(entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 0) << "no .xmp files in " << folder;
}

TEST(ExifToolInterop, ExifToolReadsWhatWeWrite) {
  QELCHRONO_SKIP_WITHOUT_EXIFTOOL();
  SXMPMeta xmp;
  XMPDocOpsTemporal document;
  document.NewXMP(&xmp, "", 0);
  XMPTrack video("", "Video", 25, 1);
  video.AddMarker(Info("Intro", "first <&> marker", 2 * kTicks, 0, 0, 3 * kTicks, 0, 0, "Chapter", "", "", "Event",
                       {XMPCuePointParam("k", "v")}, "", "", "id-1", nullptr));
  // Added second but starting earlier, so it is expected first. Its type equals the track's and
  // its identifier is null, so neither is written, and the unspecified duration becomes "maximum".
  video.AddMarker(Info("Same type", "", kTicks, kUnspecified, "Video", "", "", "", {}, "", "", nullptr, nullptr));
  XMPTrack notes("", "Comment", 30000, 1001);
  // 1001/1000 of a second is exactly 30 frames at 30000/1001, hence the start time 30 below.
  notes.AddMarker(Info("Note", "", 1001 * kTicks / 1000, 0, "Comment", "", "", "", {}, "Narrator", "0.5", "id-2",
                       nullptr));
  document.AddTrack("Video 1", video);
  document.AddTrack("Notes", notes);
  // The tracks reach xmp only here, so this has to come before Serialize.
  document.PrepareForSave("", 0);

  const std::string path = testing::TempDir() + "qelchrono_exiftool_roundtrip.xmp";
  {
    const std::string packet = Serialize(xmp);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(packet.data(), 1, packet.size(), out);
    std::fclose(out);
  }
  const json reported = ExifToolJson(path);
  // Removed before the comparison, so a mismatch leaves no file behind.
  std::remove(path.c_str());

  // Times are frame counts at the track's rate: 2 s and 3 s at 25 give 50 and 75. The identifier
  // appears twice, as Guid and as a marker_guid cue point after the marker's own ones. Zero
  // durations and empty texts are absent.
  const json expected = json::parse(R"([
    {"TrackName": "Video 1", "TrackType": "Video", "FrameRate": "f25", "Markers": [
      {"Name": "Same type", "StartTime": 25, "Duration": "maximum"},
      {"Name": "Intro", "Comment": "first <&> marker", "StartTime": 50, "Duration": 75, "Type": "Chapter",
       "CuePointType": "Event", "Guid": "id-1",
       "CuePointParams": [{"Key": "k", "Value": "v"}, {"Key": "marker_guid", "Value": "id-1"}]}]},
    {"TrackName": "Notes", "TrackType": "Comment", "FrameRate": "f30000s1001", "Markers": [
      {"Name": "Note", "StartTime": 30, "Speaker": "Narrator", "Probability": 0.5, "Guid": "id-2",
       "CuePointParams": [{"Key": "marker_guid", "Value": "id-2"}]}]}
  ])");
  // Object members compare in any order but arrays in sequence, and a surplus member also fails
  // the test.
  EXPECT_EQ(reported.at("Tracks"), expected) << reported.at("Tracks").dump(2);
}

}  // namespace
