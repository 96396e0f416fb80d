// `markers` and `markers set`: a marker list written into a document comes
// back unchanged, from JSON and from CSV.

#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Checks that markers survive a trip through the tool: `markers set` writes a list into a copy of
// the sample, `markers` lists the copy, and the listing is compared with the list below.
// ExpectRoundTrip does that trip for whichever file it is given, so the tests differ mainly in how
// that file is made. ById turns the listing into a lookup by marker ID, which keeps the comparison
// independent of order. The last two tests look at printed tables, and at the tracks made for a
// list that names none.
const char* const kMarkerList = R"([
  {"markerID": "m-1", "name": "Intro", "comment": "first, \"quoted\"", "type": "Chapter",
   "startTime": 0, "duration": 254016000000, "cuePoints": [["k1", "v,1"], ["k2", "línea\nzwei"]]},
  {"markerID": "m-2", "name": "Ünïcødé ✓", "type": "Chapter", "startTime": "2.5s", "duration": 0},
  {"markerID": "m-3", "name": "Cue", "type": "Cue", "startTime": "30f30000s1001", "duration": "1t",
   "location": "loc", "target": "tgt", "cuePointType": "Event", "speaker": "Ana", "probability": "0.9"}
])";

// Each line is parsed as a JSON object of its own. A repeated markerID overwrites the earlier
// entry, so a duplicate shows up as a map that is too small; a line without the key throws.
std::map<std::string, nlohmann::json> ById(const std::string& jsonLines) {
  std::map<std::string, nlohmann::json> out;
  for (const auto& line : Lines(jsonLines)) {
    auto j = nlohmann::json::parse(line);
    out[j.at("markerID").get<std::string>()] = j;
  }
  return out;
}

// The ASSERT macros need a void function and leave only this one, so a caller carries on after a
// failure here. The marker file must stay in place until the call returns.
void ExpectRoundTrip(const std::string& markerFile) {
  TempDir dir;
  const auto out = dir / "out.xmp";
  RunResult set = RunTool({"markers", "set", SamplePath(), "--from", markerFile, "-o", out.string()});
  ASSERT_EQ(set.status, 0) << set.err;
  RunResult back = RunTool({"markers", out.string(), "--format", "json"});
  ASSERT_EQ(back.status, 0) << back.err;
  auto got = ById(back.out);
  // Three distinct IDs: a lost, extra or renumbered marker stops here, before the lookups by ID.
  ASSERT_EQ(got.size(), 3u) << back.out;
  auto expected = nlohmann::json::parse(kMarkerList);
  for (auto& e : expected) {
    const std::string id = e["markerID"];
    SCOPED_TRACE(id);
    const auto& g = got.at(id);
    EXPECT_EQ(g["name"], e["name"]);
    EXPECT_EQ(g["type"], e["type"]);
    // A key the list leaves out is expected back as an empty string: m-2 has no comment, so its
    // listing must say "". Times are left to the checks after the loop, because the list writes
    // them in several forms and the listing gives integers.
    for (const char* key : {"comment", "location", "target", "cuePointType", "speaker", "probability"})
      EXPECT_EQ(g[key], e.value(key, "")) << key;
    EXPECT_EQ(g["cuePoints"], e.value("cuePoints", nlohmann::json::array()));
  }
  // A second is 254016000000 ticks. So 2.5s is 635040000000, and 30 frames of 1001/30000 s are
  // 1.001 s, or 254270016000.
  EXPECT_EQ(got["m-1"]["duration"].get<std::int64_t>(), 254016000000LL);
  EXPECT_EQ(got["m-2"]["startTime"].get<std::int64_t>(), 635040000000LL);
  EXPECT_EQ(got["m-3"]["startTime"].get<std::int64_t>(), 254270016000LL);
  EXPECT_EQ(got["m-3"]["duration"].get<std::int64_t>(), 1);  // no frame rounding on the way
}

}  // namespace

TEST(MarkersCommand, JsonListRoundTrips) {
  TempDir dir;
  WriteFile(dir / "markers.json", kMarkerList);
  ExpectRoundTrip((dir / "markers.json").string());
}

// The tool's own listing becomes the input of a second trip. The result is still compared with
// kMarkerList, not with the listing, so a value lost on the first trip is noticed too.
TEST(MarkersCommand, ItsOwnJsonAndCsvOutputRoundTrip) {
  TempDir dir;
  WriteFile(dir / "markers.json", kMarkerList);
  const auto first = dir / "first.xmp";
  ASSERT_EQ(RunTool({"markers", "set", SamplePath(), "--from", (dir / "markers.json").string(), "-o", first.string()}).status, 0);
  for (const char* format : {"json", "csv"}) {
    SCOPED_TRACE(format);
    RunResult listed = RunTool({"markers", first.string(), "--format", format});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto file = dir / (std::string("listed.") + format);
    WriteFile(file, listed.out);
    ExpectRoundTrip(file.string());
  }
}

TEST(MarkersCommand, TableListsEveryMarkerOfTheSample) {
  RunResult r = RunTool({"markers", SamplePath()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Check color"), std::string::npos);
  EXPECT_NE(r.out.find("4 markers"), std::string::npos) << r.out;  // the sequence's own tracks only
}

// A list without track columns: one track per marker type, named and typed
// by it; and the collect table's TIMECODE column in one form throughout.
TEST(MarkersCommand, TypeTracksAndOneTimecodeForm) {
  TempDir dir;
  // The last row has an empty type, which must give a track whose name and type are both empty.
  WriteFile(dir / "typed.csv", "name,start,type\nA,1,Chapter\nB,2.4,Comment\nC,3,\n");
  const std::string out = (dir / "out.xmp").string();
  RunResult set = RunTool({"markers", "set", SamplePath(), "--from", (dir / "typed.csv").string(), "-o", out});
  ASSERT_EQ(set.status, 0) << set.err;
  std::map<std::string, std::string> typeOf;
  for (const auto& line : Lines(RunTool({"tracks", out, "--format", "json"}).out)) {
    const auto track = nlohmann::json::parse(line);
    // Keyed by name, so the comparison below does not depend on track order.
    typeOf[track.at("name")] = track.at("type");
  }
  const std::map<std::string, std::string> expected = {{"Chapter", "Chapter"}, {"Comment", "Comment"}, {"", ""}};
  EXPECT_EQ(typeOf, expected);

  // Tracks at 25 fps: timecode on every row, the documents' rows too.
  const auto framed = Lines(RunTool({"collect", out}).out);
  // A document without tracks or media holding the sample (tracks at 25 and
  // 29.97 fps): no one rate, so clock time on every row, its markers' too.
  WriteFile(dir / "empty.xmp",
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
            "xmpMM:InstanceID=\"xmp.iid:parent\"/></rdf:RDF></x:xmpmeta>");
  const std::string composed = (dir / "composed.xmp").string();
  ASSERT_EQ(RunTool({"ingredient", "add", (dir / "empty.xmp").string(), SamplePath(), "--to", "0", "-o", composed})
                .status, 0);
  const auto clock = Lines(RunTool({"collect", composed}).out);
  for (const auto* table : {&framed, &clock}) {
    // At least four lines, so that the loop below checks at least one row.
    ASSERT_GT(table->size(), 3u);
    const bool frames = table == &framed;
    EXPECT_EQ(table->back(), frames ? "timecode at 25 fps" : "timecode as clock time HH:MM:SS.mmm (no frame rate)");
    // Skips the header and the last two lines. Adding 2 to the row, instead of subtracting it from
    // the unsigned size, cannot wrap around.
    for (std::size_t row = 1; row + 2 < table->size(); ++row) {
      std::istringstream fields((*table)[row]);
      std::string start, timecode;
      fields >> start >> timecode;
      SCOPED_TRACE((*table)[row]);
      // HH:MM:SS:FF has 11 characters and HH:MM:SS.mmm has 12. Index 8 is the separator after the
      // seconds, as in 00:00:02:10 against 00:00:02.400. The length has to be checked before that
      // character is read.
      ASSERT_EQ(timecode.size(), frames ? 11u : 12u);
      EXPECT_EQ(timecode[8], frames ? ':' : '.');
    }
  }
}
