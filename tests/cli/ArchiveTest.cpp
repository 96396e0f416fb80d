// collect, markers and tracks over many files: directories searched, one
// record a line with its file, the same output in the same order whatever
// the thread count, and a bad file reported without stopping the others.

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;
namespace fs = std::filesystem;

TEST(Archive, DirectoryRunsReportBadFilesAndKeepFileOrder) {
  TempDir dir;
  const std::string sidecar = ReadFile(SamplePath());
  fs::create_directories(dir / "b" / "deeper");
  fs::create_directories(dir / ".hidden");
  const std::vector<std::string> good = {"a.xmp", "b/clip.mkv", "b/deeper/c.xmp", "z.XMP"};
  for (const auto& name : good)
    WriteFile(dir / name, name == "b/clip.mkv" ? std::string("junk before the packet \xFF\xFE") + sidecar : sidecar);
  WriteFile(dir / "b" / "broken.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
  WriteFile(dir / "b" / "notes.txt", "not a media file: skipped");
  WriteFile(dir / ".hidden" / "skipped.xmp", sidecar);
  // Unreadable as well as malformed (root reads every file, so only then).
  const bool canLock = ::geteuid() != 0;
  if (canLock) {
    WriteFile(dir / "locked.xmp", sidecar);
    fs::permissions(dir / "locked.xmp", fs::perms::none);
  }
  const std::size_t failures = canLock ? 2 : 1;

  const std::string perFile = RunTool({"collect", SamplePath(), "--format", "json"}).out;
  const std::size_t recordsPerFile = Lines(perFile).size();
  std::string first;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    RunResult r = RunTool({"collect", dir.Path().string(), "--format", "json", "-j", jobs});
    EXPECT_EQ(r.status, 2);
    const std::vector<std::string> errors = Lines(r.err);
    ASSERT_EQ(errors.size(), failures + 1) << r.err;
    EXPECT_NE(r.err.find("broken.xmp: malformed XMP"), std::string::npos) << r.err;
    if (canLock) {
      EXPECT_NE(r.err.find("locked.xmp: cannot open"), std::string::npos) << r.err;
    }
    EXPECT_EQ(errors.back(), "qelchrono: " + std::to_string(failures) + " of " + std::to_string(good.size() + failures) +
                                 " files failed");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), good.size() * recordsPerFile);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto record = nlohmann::ordered_json::parse(lines[i]);
      EXPECT_EQ(record.begin().key(), "file");
      EXPECT_EQ(record["file"], (dir / good[i / recordsPerFile]).string());  // name order, files complete
    }
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first);
  }

  // Several files on the command line: the same per-file records, each with
  // its file; tracks and markers take them too.
  RunResult two = RunTool({"markers", SamplePath(), (dir / "a.xmp").string(), "--format", "csv"});
  EXPECT_EQ(two.status, 0) << two.err;
  const std::vector<std::string> rows = Lines(two.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().rfind("file,markerID,", 0), 0u) << two.out;
  EXPECT_EQ(rows.size(), 1 + 2 * Lines(RunTool({"markers", SamplePath(), "--format", "csv"}).out).size() - 2);
  RunResult tracks = RunTool({"tracks", dir.Path().string(), "-j", "2"});
  EXPECT_EQ(tracks.status, 2);
  EXPECT_NE(tracks.out.find("== " + (dir / "z.XMP").string()), std::string::npos) << tracks.out;

  // Formats that describe one document refuse several.
  RunResult refused = RunTool({"collect", dir.Path().string(), "--format", "webvtt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("give one FILE"), std::string::npos) << refused.err;
}
