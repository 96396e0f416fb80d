// A marker file without markers (0 bytes, or only its header) would remove
// every marker of the document: `markers set` refuses it unless
// --allow-empty, in every format --from reads.

#include <gtest/gtest.h>

#include <string>

#include "ToolRunner.h"

namespace {

using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::SamplePath;
using cli_test::TempDir;
using cli_test::WriteFile;

// Passes marker files that hold no markers to markers set, one per row of a table. Each row runs
// twice: plainly, where the tool must refuse and leave no output, and with --allow-empty, where it
// must write a document. Listing that document's markers then has to give nothing, which shows
// that they were removed.
struct EmptyCase {
  const char* file;
  const char* text;
};

TEST(EmptyMarkerFile, IsRefusedUnlessAllowEmpty) {
  const EmptyCase cases[] = {
      {"zero.json", ""},
      {"zero.csv", ""},
      {"header.csv", "name,startTime,duration\n"},
      {"array.json", "[]\n"},
      {"header.vtt", "WEBVTT\n\n"},
      {"header.edl", "TITLE: nothing\nFCM: NON-DROP FRAME\n\n"},
      {"empty.otio",
       "{\"OTIO_SCHEMA\":\"Timeline.1\",\"name\":\"t\",\"tracks\":{\"OTIO_SCHEMA\":\"Stack.1\",\"children\":[]}}"},
      {"empty.fcpxml",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.10\"><resources/><library><event name=\"e\">"
       "<project name=\"p\"><sequence format=\"r1\" duration=\"10s\"><spine/></sequence></project></event></library>"
       "</fcpxml>\n"},
  };
  // Shows that the sample does hold markers; without this the empty listing at the end would prove
  // nothing.
  const RunResult before = RunTool({"markers", SamplePath(), "--format", "json"});
  ASSERT_EQ(before.status, 0);
  ASSERT_FALSE(before.out.empty());
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.file);
    // A new folder for each row, so the check that out.xmp is absent cannot meet the file an
    // earlier row wrote with --allow-empty.
    TempDir dir;
    const std::string from = (dir / c.file).string(), out = (dir / "out.xmp").string();
    WriteFile(from, c.text);
    RunResult r = RunTool({"markers", "set", SamplePath(), "--from", from, "-o", out});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "qelchrono: " + from + ": holds no markers: refusing to remove every marker (give --allow-empty to do that)\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    r = RunTool({"markers", "set", SamplePath(), "--from", from, "--allow-empty", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunTool({"markers", out, "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
