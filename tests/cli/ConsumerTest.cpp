// The outputs read by the programs they are made for: ffmpeg muxes the
// ffmetadata and ffprobe lists the same chapters; a WebVTT parser reads
// the chapters track with no overlapping cue; Python's csv module reads the
// csv as the json says; the chapter list keeps the rules video sites set.
// A consumer that is not installed skips its test.

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;
using Json = nlohmann::ordered_json;

namespace {

// Feeds the tool's exports to other programs and compares what they read with what was written.
// Shell runs a command line and returns its exit status and standard output, Have uses it to
// decide whether a test is skipped, and MustRun runs the tool itself and reports a non-zero exit.
// Three tests parse the JSON that ffprobe, node or Python prints, with ReadFfmetadata giving the
// expected chapters for ffprobe; the last compares the chapter list as text.
struct ShellResult {
  int status;
  std::string out;
};

// Runs the command through popen. Input comes from /dev/null so that a program cannot wait for the
// terminal, and error text is dropped. Status is -1 when the pipe cannot be opened or the shell
// did not exit normally, which no caller can mistake for success. The redirections are appended to
// the text, so in a pipeline or list they bind to the last command.
ShellResult Shell(const std::string& command) {
  ShellResult result{-1, ""};
  std::FILE* pipe = ::popen((command + " </dev/null 2>/dev/null").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  // pclose waits for the shell and returns a wait status, not an exit code: on Linux, exit code 1
  // arrives as 256 and WEXITSTATUS turns it back into 1.
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// The shell's own command -v exits with 0 when it finds the program, so nothing is started just to
// see whether it is there.
bool Have(const std::string& program) { return Shell("command -v " + ShellQuote(program)).status == 0; }

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failure the caller still gets the result and goes on.
RunResult MustRun(const std::vector<std::string>& args) {
  RunResult r = RunTool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

struct FfChapter {
  double start, end;
  std::string title;
};

// Our ffmetadata, read the plain way: TIMEBASE, START, END and title.
std::vector<FfChapter> ReadFfmetadata(const std::string& text) {
  std::vector<FfChapter> chapters;
  std::istringstream in(text);
  std::string line;
  // Milliseconds until a TIMEBASE line says otherwise. The pair lives outside the loop, so a
  // chapter without its own TIMEBASE keeps the last one read.
  long long num = 1, den = 1000;
  while (std::getline(in, line)) {
    if (line == "[CHAPTER]") chapters.push_back({0, 0, ""});
    // Skips the lines ahead of the first [CHAPTER], so the title of the whole file is not taken
    // for a chapter's.
    if (chapters.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // START and END are scaled as they are read, so TIMEBASE has to come before them: 1/1000 with
    // START=2500 gives 2500 * 1 / 1000 = 2.5 s, in floating point because stod returns a double.
    // Titles are kept as written, with backslash escapes not undone.
    if (key == "TIMEBASE") std::sscanf(value.c_str(), "%lld/%lld", &num, &den);
    else if (key == "START") chapters.back().start = std::stod(value) * num / den;
    else if (key == "END") chapters.back().end = std::stod(value) * num / den;
    else if (key == "title") chapters.back().title = value;
  }
  return chapters;
}

}  // namespace

TEST(Consumers, FfprobeListsTheMuxedChapters) {
  if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir dir;
  const std::string meta = (dir / "meta.txt").string();
  for (const char* types : {"", "Chapter,Cue,Comment"}) {
    SCOPED_TRACE(types);
    std::vector<std::string> args = {"collect", SamplePath(), "--format", "ffmetadata", "-o", meta};
    if (*types) args.insert(args.end(), {"--types", types});
    MustRun(args);
    const std::string text = ReadFile(meta);
    EXPECT_NE(text.find("\ntitle=Coastline\n"), std::string::npos) << text;  // dc:title
    const std::vector<FfChapter> ours = ReadFfmetadata(text);
    ASSERT_GE(ours.size(), 3u);
    for (const char* container : {"mp4", "mkv"}) {
      SCOPED_TRACE(container);
      const std::string media = (dir / (std::string("out.") + container)).string();
      // Input 0 is generated silence and input 1 the metadata file, which is why both map options
      // name 1; swapping the -i options would break them. The silent source has no end of its own,
      // so -t 60 stops it.
      ASSERT_EQ(Shell("ffmpeg -nostdin -y -v error -f lavfi -i anullsrc=r=8000:cl=mono -i " + ShellQuote(meta) +
                      " -map 0 -map_metadata 1 -map_chapters 1 -t 60 -c:a aac " + ShellQuote(media))
                    .status,
                0);
      const ShellResult probe = Shell("ffprobe -v error -show_chapters -show_entries format_tags=title -of json " +
                                      ShellQuote(media));
      ASSERT_EQ(probe.status, 0);
      const Json listed = Json::parse(probe.out);
      EXPECT_EQ(listed["format"]["tags"].value("title", ""), "Coastline");
      // Fatal, because the loop below indexes both lists with the same i.
      ASSERT_EQ(listed["chapters"].size(), ours.size()) << probe.out;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        const Json& chapter = listed["chapters"][i];
        // ffprobe writes times as strings, hence stod. The tolerance of 1 ms leaves room for
        // rounding to the container's time base.
        EXPECT_NEAR(std::stod(chapter["start_time"].get<std::string>()), ours[i].start, 0.001) << i;
        EXPECT_NEAR(std::stod(chapter["end_time"].get<std::string>()), ours[i].end, 0.001) << i;
        EXPECT_EQ(chapter["tags"]["title"], ours[i].title) << i;
      }
    }
  }
  // The chapters are the Chapter markers by default, in time order.
  const std::vector<FfChapter> byDefault = ReadFfmetadata(MustRun({"collect", SamplePath(), "--format", "ffmetadata"}).out);
  ASSERT_EQ(byDefault.size(), 3u);
  EXPECT_EQ(byDefault[0].title, "Opening");
  EXPECT_EQ(byDefault[1].title, "The surf");
  EXPECT_EQ(byDefault[2].title, "Ana's story");
}

TEST(Consumers, WebVttParserReadsSequentialChapters) {
  // scripts/install-deps installs the parser with npm into npm's global
  // folder; nothing is fetched at test time.
  if (!Have("node")) GTEST_SKIP() << "needs node (Debian: nodejs)";
  if (!Have("npm")) GTEST_SKIP() << "needs npm's webvtt-parser (scripts/install-deps installs it)";
  const ShellResult root = Shell("npm root -g");
  // npm ends the path with a line break, which would otherwise become part of the folder name.
  std::string folder = root.out;
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  const std::filesystem::path parser = std::filesystem::path(folder) / "webvtt-parser";
  if (root.status != 0 || !std::filesystem::exists(parser / "parser.js")) {
    GTEST_SKIP() << "needs npm's webvtt-parser (scripts/install-deps installs it)";
  }
  TempDir dir;
  // The parser's path goes through dump, which quotes and escapes it into a valid JavaScript
  // string. process.argv[2] is the first argument after node and the script, here the WebVTT file.
  const std::string script =
      "const {WebVTTParser} = require(" + Json(parser.string()).dump() + ");"
      "const text = require('fs').readFileSync(process.argv[2], 'utf8');"
      "const tree = new WebVTTParser().parse(text, 'chapters');"
      "console.log(JSON.stringify({errors: tree.errors.map(e => e.message),"
      " cues: tree.cues.map(c => [c.startTime, c.endTime, c.text])}));";
  WriteFile(dir / "read.js", script);
  for (const char* types : {"", "Chapter,Cue,Comment"}) {
    SCOPED_TRACE(types);
    std::vector<std::string> args = {"collect", SamplePath(), "--format", "webvtt", "-o", (dir / "c.vtt").string()};
    if (*types) args.insert(args.end(), {"--types", types});
    MustRun(args);
    const ShellResult read = Shell("node " + ShellQuote((dir / "read.js").string()) + " " +
                                   ShellQuote((dir / "c.vtt").string()));
    ASSERT_EQ(read.status, 0);
    const Json parsed = Json::parse(read.out);
    EXPECT_TRUE(parsed["errors"].empty()) << read.out;
    const Json& cues = parsed["cues"];
    ASSERT_GE(cues.size(), 3u);
    EXPECT_EQ(cues[0][0].get<double>(), 0.0);
    for (std::size_t i = 0; i < cues.size(); ++i) {
      EXPECT_LT(cues[i][0].get<double>(), cues[i][1].get<double>()) << read.out;
      // Each chapter ends where the next begins: no overlap, no gap.
      if (i + 1 < cues.size()) {
        EXPECT_EQ(cues[i][1].get<double>(), cues[i + 1][0].get<double>()) << read.out;
      }
    }
  }
}

TEST(Consumers, PythonCsvReadsWhatJsonSays) {
  const std::string python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "/usr/bin/python3 not installed";
  TempDir dir;
  // The empty newline argument leaves line breaks to the csv module, so the one inside the quoted
  // name stays in its cell.
  const std::string reader =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    print(json.dumps(list(csv.DictReader(f))))\n";
  WriteFile(dir / "read.py", reader);
  // Two files make the file column; the marker list has quotes, commas and
  // line breaks in its texts.
  WriteFile(dir / "m.json",
            R"({"markerID":"q","name":"say \"hi\", then\nleave","type":"Chapter","startTime":"1s","cuePoints":[["k","v,\"w\""]]})"
            "\n");
  const std::string tricky = (dir / "tricky.xmp").string();
  MustRun({"markers", "set", SamplePath(), "--from", (dir / "m.json").string(), "-o", tricky});
  const struct {
    const char* command;
  } cases[] = {{"collect"}, {"markers"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::vector<std::string> files = {SamplePath(), tricky};
    std::vector<std::string> args = {c.command};
    args.insert(args.end(), files.begin(), files.end());
    auto csvArgs = args, jsonArgs = args;
    csvArgs.insert(csvArgs.end(), {"--format", "csv", "-o", (dir / "out.csv").string()});
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    MustRun(csvArgs);
    const std::vector<std::string> lines = Lines(MustRun(jsonArgs).out);
    const ShellResult read = Shell(python + " " + ShellQuote((dir / "read.py").string()) + " " +
                                   ShellQuote((dir / "out.csv").string()));
    ASSERT_EQ(read.status, 0);
    const Json rows = Json::parse(read.out);
    ASSERT_EQ(rows.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Json record = Json::parse(lines[i]);
      // Equal sizes here and at(key) below together show that both formats have the same fields;
      // at throws when a column is missing.
      ASSERT_EQ(rows[i].size(), record.size());
      // This relies on ordered_json, which keeps the order of the text; plain nlohmann::json would
      // sort the keys.
      EXPECT_EQ(record.begin().key(), "file");
      for (const auto& [key, value] : record.items()) {
        const std::string cell = rows[i].at(key).get<std::string>();
        if (value.is_string()) {
          EXPECT_EQ(cell, value.get<std::string>()) << key;
        } else {
          EXPECT_EQ(Json::parse(cell), value) << key;  // numbers and lists as their JSON text
        }
      }
    }
  }
}

// 5 s and 5.4 s fall in the same second, so A and B share a line, and as no chapter is at 0 a
// Start line is expected there. C is past the hour, so the lines take the form 0:00:05. With
// comments alone the last time is 20 s and 00:20 is enough.
TEST(Consumers, ChapterListFollowsTheVideoSiteRules) {
  TempDir dir;
  // Starts later than 00:00, two chapters in one second, past the hour.
  WriteFile(dir / "m.json",
            "{\"name\":\"A\",\"type\":\"Chapter\",\"startTime\":\"5s\"}\n"
            "{\"name\":\"B\",\"type\":\"Chapter\",\"startTime\":\"5.4s\"}\n"
            "{\"name\":\"Note\",\"type\":\"Comment\",\"startTime\":\"20s\"}\n"
            "{\"name\":\"C\",\"type\":\"Chapter\",\"startTime\":\"01:00:05\"}\n");
  const std::string doc = (dir / "doc.xmp").string();
  MustRun({"markers", "set", SamplePath(), "--from", (dir / "m.json").string(), "-o", doc});
  // The document's own markers (its ingredients have theirs).
  EXPECT_EQ(MustRun({"collect", doc, "--format", "chapters", "--options", "base-markers"}).out,
            "0:00:00 Start\n0:00:05 A / B\n1:00:05 C\n");
  EXPECT_EQ(MustRun({"collect", doc, "--format", "chapters", "--options", "base-markers", "--types", "comment"}).out,
            "00:00 Start\n00:20 Note\n");

  // The sample: Chapter markers only, from 00:00, strictly ascending.
  const std::vector<std::string> lines = Lines(MustRun({"collect", SamplePath(), "--format", "chapters"}).out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().substr(0, 6), "00:00 ");
  // Five characters cover MM:SS, where zero padding makes text order the same as time order. A
  // sample that ran past the hour would need a longer cut, since 0:00:05 would shrink to 0:00:
  // here.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i - 1].substr(0, 5), lines[i].substr(0, 5));
}
