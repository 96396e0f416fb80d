// Mistyped command lines and the messages they get: the command they
// concern, the nearest name for a slip, that command's own help; files that
// are not what an option takes are named for what they are.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Runs the tool with faulty command lines and checks how it exits and what it prints. The first
// test walks a table of rows; a row passes when standard error is a single line that holds the
// wanted fragments and none of the unwanted ones, and when out.xmp was not written. Its input
// files are written once and shared by the rows. The second test leaves out the command or the
// subcommand, where the usage text comes first and the error is the last line.
struct Case {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> said;     // parts of the last line on standard error
  std::vector<std::string> notSaid;  // ... and what it must not hold
};

// Builds the label for the trace: markers, add and clip.mp4 become "markers add clip.mp4". A space
// is put in once text is non-empty, so an empty list gives an empty label.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace

TEST(CommandMessages, MistypedCommandsGetTheirCommandsMessage) {
  TempDir dir;
  const std::string sample = SamplePath();
  const std::string list = (dir / "m.csv").string();
  // A valid list with one marker, so the rows that use it are refused for something else on the
  // command line.
  WriteFile(list, "name,start\nA,1\n");
  const std::string mp4 = (dir / "clip.mp4").string();  // an MP4 file's first box is all these read
  // The explicit length keeps the zero bytes; without it the string would end at the first one and
  // the file would be empty. The box size 0x18 is 24: size 4, ftyp 4, brand 4, version 4 and two
  // more brands of 4. The literal is split after \x18 because the f of ftyp is a hex digit and
  // would be read into the escape.
  WriteFile(mp4, std::string("\0\0\0\x18" "ftypisom\0\0\0\0isommp41", 24));
  const std::string ffmetadata = (dir / "chapters.txt").string();
  WriteFile(ffmetadata, ";FFMETADATA1\ntitle=Film\n");  // no chapters
  const std::string wav = (dir / "take.wav").string();  // no container of chapters
  // Length 12 keeps the zero bytes here too: RIFF, a little-endian size of 4 that counts the WAVE
  // tag alone, then WAVE.
  WriteFile(wav, std::string("RIFF\x04\0\0\0WAVE", 12));
  const std::string otioAsJson = (dir / "cut.json").string();
  // The same kind of content under two names: as .json the row expects status 2 and a hint to
  // rename it, as .otio it expects status 1 because of --rate.
  WriteFile(otioAsJson, R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {}})");
  const std::string otio = (dir / "cut.otio").string();
  WriteFile(otio, R"({"OTIO_SCHEMA": "Timeline.1"})");
  const std::string out = (dir / "out.xmp").string();

  const Case cases[] = {
      // Subcommands.
      {{"markers", "add", "clip.mp4"}, 1,
       {"markers: 'add' is neither a file nor a subcommand (subcommands: set; see qelchrono markers --help)"},
       {"cannot open"}},
      {{"markers", "sett", sample, "--from", list}, 1,
       {"'sett' is neither a file nor a subcommand; did you mean 'set'?"}, {}},
      {{"markers", (dir / "missing.xmp").string()}, 2, {"missing.xmp: cannot open"}, {"subcommand"}},
      {{"ingredient", "lst", sample}, 1,
       {"ingredient: unknown subcommand 'lst'; did you mean 'list'?", "see qelchrono ingredient --help"}, {}},
      {{"ingredient", "delete", sample, "1"}, 1, {"unknown subcommand 'delete'", "add, list, remove"}, {}},
      {{"colect", sample}, 1, {"unknown command 'colect'; did you mean 'collect'?", "see qelchrono --help"}, {}},
      {{"ingr", "list", sample}, 1, {"did you mean 'ingredient'?"}, {}},
      {{"clip.mp4"}, 1, {"unknown command 'clip.mp4'"}, {"did you mean"}},
      // Options.
      {{"markers", sample, "--fromat", "json"}, 1,
       {"markers: unknown option '--fromat'; did you mean '--format'?", "see qelchrono markers --help"}, {}},
      {{"collect", sample, "--formt=json"}, 1, {"collect: unknown option '--formt'; did you mean '--format'?"}, {}},
      {{"markers", "set", sample, "--from", list, "--rat", "25", "-o", out}, 1,
       {"markers set: unknown option '--rat'; did you mean '--rate'?", "see qelchrono markers set --help"}, {}},
      {{"--versoin"}, 1, {"qelchrono: unknown option '--versoin'; did you mean '--version'? (see qelchrono --help)"},
       {}},
      {{"ingredient", "--bogus"}, 1, {"ingredient: unknown option '--bogus' (see qelchrono ingredient --help)"}, {}},
      {{"tracks", sample, "--bogus"}, 1, {"tracks: unknown option '--bogus'", "see qelchrono tracks --help"},
       {"did you mean"}},
      {{"markers", "set", sample}, 1, {"markers set: --from is required", "see qelchrono markers set --help"}, {}},
      {{"ingredient", "add", sample, sample, "-o", out}, 1, {"ingredient add: --to is required"}, {}},
      // Outputs and their formats.
      {{"markers", "set", sample, "--from", list, "-o", (dir / "x.mp4").string()}, 1,
       {"names an MP4 file, but", "is an XMP sidecar", "a sidecar (a name ending in .xmp)"}, {"a mp4", "-o OUT"}},
      {{"markers", "set", mp4, "--from", list, "-o", (dir / "x.mkv").string()}, 1,
       {"x.mkv names a Matroska or WebM file, but", "is an MP4 file"}, {}},
      {{"markers", "set", mp4, "--from", list, "-o", (dir / "x.wav").string()}, 1,
       {"names a WAV or AVI file, but", "is an MP4 file; write the same format"}, {}},
      {{"markers", "set", sample, "--from", list, "-o", (dir / "x.webm").string()}, 1, {"x.webm names a Matroska or WebM file"}, {}},
      // What --from is given.
      {{"markers", "set", sample, "--from", mp4, "-o", out}, 2,
       {"clip.mp4 is an MP4 file that holds no chapters, not a marker list (JSON or CSV)"}, {"no known column"}},
      {{"markers", "set", sample, "--from", ffmetadata, "-o", out}, 2,
       {"chapters.txt is an FFmpeg metadata file that holds no chapters"}, {"no known column"}},
      {{"markers", "set", sample, "--from", wav, "-o", out}, 2,
       {"take.wav is a WAV or AVI file, not a marker list (JSON or CSV) nor a file holding chapters"},
       {"no known column"}},
      {{"markers", "set", sample, "--from", sample, "-o", out}, 2, {"is an XMP packet, not a marker list"}, {}},
      {{"markers", "set", sample, "--from", otioAsJson, "-o", out}, 2,
       {"is an OpenTimelineIO file", "name it .otio"}, {}},
      {{"markers", "set", sample, "--from", otio, "--rate", "25", "-o", out}, 1,
       {"--rate applies to an EDL only: " + otio + " carries its own rates"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto lines = Lines(r.err);
    // Fatal because lines[0] is read next. It leaves the whole test, so the rows after a failing
    // one are not run.
    ASSERT_EQ(lines.size(), 1u) << r.err;
    for (const auto& part : c.said) EXPECT_NE(lines[0].find(part), std::string::npos) << part << "\n" << r.err;
    // Guards against a misleading reason: an MP4 file given to --from, for instance, must not be
    // reported as a table with no known column.
    for (const auto& part : c.notSaid) EXPECT_EQ(lines[0].find(part), std::string::npos) << part << "\n" << r.err;
    // The rows share one folder, so an out.xmp left by one row would fail the rows after it too.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(CommandMessages, AMissingCommandPrintsTheUsage) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> listed;
    std::string error;
  } cases[] = {
      {{}, {"Usage: qelchrono COMMAND", "collect", "markers", "ingredient", "tracks"},
       "qelchrono: a command is required (see qelchrono --help)"},
      {{"ingredient"}, {"Usage: qelchrono ingredient SUBCOMMAND", "add", "list", "remove"},
       "qelchrono: ingredient: a subcommand is required (add, list, remove; see qelchrono ingredient --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, 1);
    // The usage belongs to a failure here, so it goes to standard error; a program reading
    // standard output must not receive it as data.
    EXPECT_TRUE(r.out.empty()) << r.out;
    for (const auto& word : c.listed) EXPECT_NE(r.err.find(word), std::string::npos) << word << "\n" << r.err;
    const auto lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    // Compared whole, prefix included, and taken from the end because the usage lines come before
    // it.
    EXPECT_EQ(lines.back(), c.error);
  }
}
