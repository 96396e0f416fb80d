// What `markers` and `collect` print, `markers set` reads back: the same
// tracks (names, types, rates) and the same times, from JSON and from CSV
// as spreadsheets save it (byte-order mark, CRLF lines).

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Checks that what the tool prints can be fed back to it without changing tracks or times. MustRun
// runs each step that has to succeed, and its output is written to a file, as it is or through
// SpreadsheetCsv, for `markers set` to read. The new document is then listed again and compared,
// as whole text where nothing may differ and by name and time where collected records become
// markers. Times are counted in ticks, and this constant is the number of ticks in a second.
constexpr std::int64_t kTps = 254016000000;

// EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After a
// failed run the caller therefore goes on with whatever was printed.
RunResult MustRun(const std::vector<std::string>& args) {
  RunResult r = RunTool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Puts a byte-order mark in front and a CR before each LF, so "a\nb\n" becomes the mark and
// "a\r\nb\r\n". Line breaks inside quoted fields are changed as well. The input must have plain LF
// ends, or the CR would be doubled.
std::string SpreadsheetCsv(const std::string& csv) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : csv) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

TEST(RoundTrip, MarkersSetRebuildsTheSameTracksFromJsonAndCsv) {
  TempDir dir;
  const std::string json = MustRun({"markers", SamplePath(), "--format", "json"}).out;
  const std::string csv = MustRun({"markers", SamplePath(), "--format", "csv"}).out;
  const std::string tracks = MustRun({"tracks", SamplePath()}).out;
  // Makes sure the sample has a track with a fractional rate, so that the comparisons below cover
  // one.
  ASSERT_NE(json.find("\"trackName\":\"Notes\",\"trackType\":\"Comment\",\"trackRate\":\"30000/1001\""),
            std::string::npos)
      << json;
  WriteFile(dir / "m.json", json);
  WriteFile(dir / "m.csv", SpreadsheetCsv(csv));
  for (const char* from : {"m.json", "m.csv"}) {
    SCOPED_TRACE(from);
    const std::string out = (dir / (std::string(from) + ".xmp")).string();
    MustRun({"markers", "set", SamplePath(), "--from", (dir / from).string(), "-o", out});
    // Compares whole listings, so order, IDs and number formatting have to match as well as the
    // values.
    EXPECT_EQ(MustRun({"markers", out, "--format", "json"}).out, json);
    EXPECT_EQ(MustRun({"markers", out, "--format", "csv"}).out, csv);
    EXPECT_EQ(MustRun({"tracks", out}).out, tracks);
  }
}

TEST(RoundTrip, TimesOffTheTrackRateStayExactAndRateNeverMovesThem) {
  TempDir dir;
  // 12.5 s is frame 312.5 at 25 fps: it keeps its ticks instead of moving.
  const std::string offFrame = std::to_string(kTps * 25 / 2);
  WriteFile(dir / "m.json", R"({"markerID":"a","name":"Half","type":"Chapter","startTime":)" + offFrame +
                                R"(,"duration":"1t","trackName":"Chapters","trackType":"Chapter","trackRate":"25"})"
                                "\n"
                                R"({"markerID":"b","name":"Whole","type":"Chapter","startTime":"00:00:02:05@25",)"
                                R"("trackName":"Chapters","trackType":"Chapter","trackRate":"25"})"
                                "\n");
  const std::string out = (dir / "out.xmp").string();
  MustRun({"markers", "set", SamplePath(), "--from", (dir / "m.json").string(), "-o", out});
  const auto lines = Lines(MustRun({"markers", out, "--format", "json"}).out);
  ASSERT_EQ(lines.size(), 2u);
  // Whole is second in the file but first in the listing, since it starts at 2.2 s and Half at
  // 12.5 s.
  const auto whole = nlohmann::json::parse(lines[0]);
  const auto half = nlohmann::json::parse(lines[1]);
  // 00:00:02:05 at 25 fps is 2 * 25 + 5 = 55 frames, or 2.2 s. Multiplying before dividing keeps
  // the integer arithmetic exact.
  EXPECT_EQ(whole.at("startTime").get<std::int64_t>(), kTps * 55 / 25);
  EXPECT_EQ(half.at("startTime").get<std::int64_t>(), kTps * 25 / 2);
  EXPECT_EQ(half.at("duration").get<std::int64_t>(), 1);
  EXPECT_EQ(half.at("trackRate"), "25");
  const std::string table = MustRun({"tracks", out}).out;
  EXPECT_NE(table.find("Chapters  Chapter  25"), std::string::npos) << table;

  // Asking for 25 fps outright is different from a trackRate in the list: Half lies between frames
  // 312 and 313, so the command must refuse, name the marker and write no output.
  RunResult refused = RunTool({"markers", "set", SamplePath(), "--from", (dir / "m.json").string(), "--rate", "25",
                               "-o", (dir / "refused.xmp").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("'Half'"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("would move"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "refused.xmp"));
}

TEST(RoundTrip, CollectedRecordsFeedMarkersSet) {
  TempDir dir;
  const std::string collected = MustRun({"collect", SamplePath(), "--format", "json"}).out;
  std::vector<nlohmann::json> markerRecords;
  for (const auto& line : Lines(collected)) {
    auto record = nlohmann::json::parse(line);
    // Document and ingredient records are set aside here; the rest are the markers expected back.
    if (record.at("form") != "ComponentMetadataReportback") markerRecords.push_back(record);
  }
  // Keywords carried in cue points are listed decoded; the cue points stay.
  bool highlight = false;
  for (const auto& record : markerRecords)
    for (const auto& keyword : record.at("keywords")) {
      // One keyword of this name anywhere is enough, while the two checks below hold for each
      // keyword found.
      highlight |= keyword.at("name") == "highlight";
      EXPECT_FALSE(keyword.at("id").get<std::string>().empty());
      EXPECT_NE(record.at("cuePoints").dump().find("keywordExtQELv1_"), std::string::npos);
    }
  EXPECT_TRUE(highlight) << collected;

  WriteFile(dir / "c.json", collected);
  WriteFile(dir / "c.csv", SpreadsheetCsv(MustRun({"collect", SamplePath(), "--format", "csv"}).out));
  for (const char* from : {"c.json", "c.csv"}) {
    SCOPED_TRACE(from);
    const std::string out = (dir / (std::string(from) + ".xmp")).string();
    RunResult set = MustRun({"markers", "set", SamplePath(), "--from", (dir / from).string(), "-o", out});
    // The run succeeds although the file holds records that are not markers, and it must mention
    // them on the error stream.
    EXPECT_NE(set.err.find("document and ingredient records"), std::string::npos) << set.err;
    // Every collected marker is now a marker of the document, at the time it
    // had on the document's time line, with its name and its keywords.
    std::vector<std::string> expected, got;
    // A reversed record (negative duration) becomes the forward marker
    // over the same span.
    for (const auto& record : markerRecords) {
      // With a start of 10 and a duration of -4 the record covers 6 to 10, so the marker is
      // expected at 10 + min(-4, 0) = 6. A positive duration adds 0 and leaves the start alone.
      const std::int64_t duration = record.at("clippedDuration").get<std::int64_t>();
      expected.push_back(record.at("name").get<std::string>() + "@" +
                         std::to_string(record.at("clippedStart").get<std::int64_t>() + std::min<std::int64_t>(duration, 0)));
    }
    for (const auto& line : Lines(MustRun({"markers", out, "--format", "json"}).out)) {
      auto marker = nlohmann::json::parse(line);
      got.push_back(marker.at("name").get<std::string>() + "@" +
                    std::to_string(marker.at("startTime").get<std::int64_t>()));
    }
    // Sorting removes the difference in order but keeps duplicates, so two equal markers must both
    // come back.
    EXPECT_EQ(Sorted(got), Sorted(expected));
    EXPECT_NE(MustRun({"collect", out, "--format", "json"}).out.find("\"keywords\":[{\"name\":\"highlight\""),
              std::string::npos);
  }
}

TEST(RoundTrip, UnknownColumnsAreNotedAndHeadersWithoutKnownOnesRefused) {
  TempDir dir;
  // One unknown column beside known ones costs a note, and the row is still imported.
  WriteFile(dir / "extra.csv", "name,startTime,colour\r\nA,1s,red\r\n");
  WriteFile(dir / "foreign.csv", "\xEF\xBB\xBFnom,debut\nA,1\n");
  RunResult noted = RunTool({"markers", "set", SamplePath(), "--from", (dir / "extra.csv").string(), "-o",
                             (dir / "extra.xmp").string()});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_NE(noted.err.find("ignoring unknown key 'colour'"), std::string::npos) << noted.err;
  EXPECT_NE(MustRun({"markers", (dir / "extra.xmp").string(), "--format", "json"}).out.find("\"name\":\"A\""),
            std::string::npos);

  RunResult refused = RunTool({"markers", "set", SamplePath(), "--from", (dir / "foreign.csv").string(), "-o",
                               (dir / "foreign.xmp").string()});
  // With no known column at all nothing can be imported, so the command fails and lists the names
  // it does know.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("known: markerID, name"), std::string::npos) << refused.err;
}
