// Marker lists as people write them and as the writers write them: which
// times each input gives, or the error it raises.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/DocumentError.h>
#include <qelchrono/MarkerList.h>

using namespace qelchrono;

namespace {

// Runs a table of marker lists, in JSON and CSV, through ReadMarkerList and compares the resulting
// times or the error message. Each Case pairs an input with either the times it must give or a
// part of the message it must raise, and one loop handles both kinds. Times are expected in ticks,
// built from the two constants here. A separate test covers a list in which only some markers lack
// a start, which reads but leaves a note.
constexpr std::int64_t kSecond = 254016000000;
// The division is exact: 254016000000 / 25 = 10160640000, the same number that the first case
// writes as a duration.
constexpr std::int64_t kFrame25 = kSecond / 25;

// Reduces a marker to the two values the table checks. The equality operator lets whole vectors be
// compared at once, including their length and order.
struct Times {
  std::int64_t start;
  std::int64_t duration;
  friend bool operator==(const Times& a, const Times& b) { return a.start == b.start && a.duration == b.duration; }
};

// Lets GoogleTest print start and duration when a comparison fails, instead of the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const Times& t) { return os << "(" << t.start << ", " << t.duration << ")"; }

// A null error means the input must read and times is compared. Otherwise times is left empty and
// ignored.
struct Case {
  const char* what;
  std::string input;
  std::vector<Times> times;  // the markers' times, when it reads
  const char* error;         // a part of the message, when it is refused
  // Empty in most cases, so a timecode there needs a rate from its own text or its row.
  TimeTextRates rates;
};

// A row the marker writers write, with its track, as `markers --format json` gives it.
std::string WrittenJson(const std::string& start, const std::string& duration, const std::string& rate) {
  // Start and duration go in unquoted, so a caller can pass a bare number or add quotes to make a
  // text, as the 90s case does. The closing newline lets two results be joined into JSON lines,
  // and it is harmless whitespace inside an array.
  return R"({"markerID":"m1","name":"A","comment":"","type":"Chapter","startTime":)" + start +
         R"(,"duration":)" + duration +
         R"(,"location":"","target":"","cuePointType":"","speaker":"","probability":"","cuePoints":[],)"
         R"("trackName":"Chapters","trackType":"Chapter","trackRate":")" + rate + "\"}\n";
}

// Rows under this header need fifteen cells, in this order. The run of empty cells before []
// stands for location through probability.
const std::string kWrittenCsvHeader =
    "markerID,name,comment,type,startTime,duration,location,target,cuePointType,speaker,probability,cuePoints,"
    "trackName,trackType,trackRate\n";

// The column name decides what a bare number means. Under start, 90 is 90 seconds. Under startTime
// a whole number is ticks in a written row, so 5 gives 5 ticks, but is refused in a row with
// nothing else, where 90 raises an error. A fraction such as 2.5 is seconds under both names.
std::vector<Case> Cases() {
  // The rate passed in serves only rows without their own. 00:00:03:12 at 25 gives 3 seconds and
  // 12 frames, while 00:00:01:15 in a row with trackRate 30 gives one and a half seconds despite
  // this value.
  const TimeTextRates at25{FrameRate{25, 1}, std::nullopt};
  return {
      // The writers' round-trip form: tick integers, exactly.
      {"json lines, ticks", WrittenJson("508032000000", "0", "25") + WrittenJson("0", "10160640000", "25"),
       {{2 * kSecond, 0}, {0, kFrame25}}, nullptr, {}},
      {"json array, ticks", "[" + WrittenJson("508032000000", "0", "25") + "]", {{2 * kSecond, 0}}, nullptr, {}},
      {"csv as written", kWrittenCsvHeader + "m1,A,,Chapter,508032000000,0,,,,,,[],Chapters,Chapter,25\r\n",
       {{2 * kSecond, 0}}, nullptr, {}},
      {"written, a few ticks on a tick-rate track", WrittenJson("5", "0", "254016000000"), {{5, 0}}, nullptr, {}},
      {"written, a few ticks without a track", kWrittenCsvHeader + "m1,A,,,7,3,,,,,,[],,,\n", {{7, 3}}, nullptr,
       {}},
      {"written, a huge tick count", WrittenJson("9223372036854775807", "0", ""), {{INT64_MAX, 0}}, nullptr, {}},
      {"written, past 64 bits", WrittenJson("9223372036854775808", "0", ""), {}, "out of range", {}},
      // An exported list edited by hand: seconds typed where ticks were.
      {"written, a tick off the frames of its track", WrittenJson("5", "1", "25"), {{5, 1}}, nullptr, {}},
      {"hand-written with an id", "ID,Name,StartTime\n1,Intro,30\n", {}, "write 30s for seconds", {}},
      {"edited export, 90s", WrittenJson("\"90s\"", "0", "25"), {{90 * kSecond, 0}}, nullptr, {}},
      {"edited csv, 1:30", kWrittenCsvHeader + "m1,A,,,1:30,0,,,,,,[],,,\n", {{90 * kSecond, 0}}, nullptr, {}},

      // People's form: bare numbers are seconds.
      {"csv start in seconds", "name,start\nA,0\nB,2\nC,4\nD,4.5\n",
       {{0, 0}, {2 * kSecond, 0}, {4 * kSecond, 0}, {4 * kSecond + kSecond / 2, 0}}, nullptr, {}},
      {"json start 90", R"({"start": 90})", {{90 * kSecond, 0}}, nullptr, {}},
      {"json start 2.5", R"({"start": 2.5})", {{2 * kSecond + kSecond / 2, 0}}, nullptr, {}},
      {"json start and end", R"({"start": "1:30", "end": 95})", {{90 * kSecond, 5 * kSecond}}, nullptr, {}},
      {"end in a round-trip row is still seconds", R"({"startTime": 508032000000, "end": 5, "markerID": "x"})",
       {{2 * kSecond, 3 * kSecond}}, nullptr, {}},
      {"start and duration", "Title,Time,Length\nA,10,2.5\n", {{10 * kSecond, 2 * kSecond + kSecond / 2}}, nullptr,
       {}},
      {"time texts", "label,start\na,90s\nb,1200t\nc,25f25\nd,10ms\n",
       {{90 * kSecond, 0}, {1200, 0}, {kSecond, 0}, {kSecond / 100, 0}}, nullptr, {}},
      {"timecode at the given rate", "name,start\nA,00:00:03:12\n", {{3 * kSecond + 12 * kFrame25, 0}}, nullptr,
       at25},
      {"timecode at the row's own rate", "name,start,trackRate\nA,00:00:01:15,30\n",
       {{kSecond + kSecond / 2, 0}}, nullptr, at25},
      {"timecode with its rate", R"({"start": "00:00:01:12@24"})", {{kSecond + kSecond / 2, 0}}, nullptr, {}},
      {"timecode without any rate", "name,start\nA,00:00:03:12\n", {}, "00:00:03:12", {}},

      // Names: any case, spacing and the names people use.
      {"camel case header, seconds", "Name,StartTime\nA,0\nB,2\n", {}, "write 2s for seconds", {}},
      {"spaced header, time text", "Name,Start Time,Duration\nA,2s,1s\n", {{2 * kSecond, kSecond}}, nullptr, {}},
      {"upper case start", "NAME,START,END\nA,1,3\n", {{kSecond, 2 * kSecond}}, nullptr, {}},
      {"Python names", R"({"name": "A", "start": 3, "duration": 1, "marker_id": "x", "cue_points": []})",
       {{3 * kSecond, kSecond}}, nullptr, {}},
      {"json startTime 90 by hand", R"({"startTime": 90})", {}, "90 would be 90 ticks", {}},
      {"json startTime 90t", R"({"startTime": "90t"})", {{90, 0}}, nullptr, {}},
      {"json startTime 2.5", R"({"startTime": 2.5})", {{2 * kSecond + kSecond / 2, 0}}, nullptr, {}},

      // Refusals.
      {"every row lacks a time", "name,comment\nA,x\nB,y\n", {}, "no marker has a time", {}},
      {"empty start cells", "name,start\nA,\nB,\n", {}, "no marker has a time", {}},
      {"start and startTime", R"({"start": 1, "startTime": 508032000000})", {}, "both", {}},
      {"end and duration", R"({"start": 1, "end": 2, "duration": 1})", {}, "both give the length", {}},
      {"end before start", R"({"start": 5, "end": 2})", {}, "'end' is before the start", {}},
      {"negative duration", R"({"start": 5, "duration": "-1s"})", {}, "must not be negative", {}},
      {"bad time text", R"({"start": "soon"})", {}, "bad time 'soon'", {}},
      {"two names for one field", "name,title,start\nA,B,1\n", {}, "both name the field 'name'", {}},
      {"no known column", "foo,bar\n1,2\n", {}, "no known column", {}},
  };
}

TEST(MarkerListRead, InputsGiveTheirTimesOrTheirError) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    if (c.error) {
      try {
        ReadMarkerList(c.input, "list", c.rates);
        // Records the failure without leaving the function, so the remaining cases still run.
        ADD_FAILURE() << "read without an error";
      } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the name passed to the reader.
        EXPECT_EQ(std::string(e.what()).rfind("list: ", 0), 0u) << e.what();
      }
      continue;
    }
    // Declared outside the try block because the comparison below still needs it.
    MarkerListInput list;
    try {
      list = ReadMarkerList(c.input, "list", c.rates);
    } catch (const std::exception& e) {
      // An unexpected refusal is reported for this case alone, and the loop goes on.
      ADD_FAILURE() << e.what();
      continue;
    }
    std::vector<Times> times;
    for (const auto& marker : list.markers) times.push_back({marker.GetStartTime(), marker.GetDuration()});
    // Order counts: the first case lists 2 seconds before 0 and expects that sequence, so the
    // reader must not sort by start.
    EXPECT_EQ(times, c.times);
  }
}

// A list where no row has a time is an error in the table above. Here one row has a start, so the
// list is accepted.
TEST(MarkerListRead, MarkersWithoutAStartAmongOthersAreNoted) {
  const MarkerListInput list = ReadMarkerList("name,start\nA,1\nB,\n", "list");
  ASSERT_EQ(list.markers.size(), 2u);
  // A missing start reads as 0, just like a real start at 0. The note checked below is what tells
  // the caller the difference.
  EXPECT_EQ(list.markers[1].GetStartTime(), 0);
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_NE(list.notes[0].find("1 of 2 markers give no start"), std::string::npos) << list.notes[0];
}

}  // namespace
