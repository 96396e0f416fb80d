// Writes never damage an existing file: a failed command leaves the original
// byte for byte as it was and no temporary file behind; the input is only
// ever replaced with --in-place.

#include <filesystem>

#include <gtest/gtest.h>

#include "ToolRunner.h"

using namespace cli_test;
namespace fs = std::filesystem;

namespace {

std::size_t FileCount(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(OutputSafety, FailuresLeaveEveryFileUntouched) {
  TempDir dir;
  const auto doc = dir / "doc.xmp";
  const auto target = dir / "target.xmp";
  const std::string original = ReadFile(SamplePath());
  WriteFile(doc, original);
  WriteFile(target, "existing output");
  WriteFile(dir / "bad.json", "{\"name\": 5}\n");
  WriteFile(dir / "good.json", "{\"name\": \"new\", \"startTime\": \"1s\"}\n");
  const std::size_t files = FileCount(dir.Path());

  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string prefix;
    int status;
  } cases[] = {
      {"bad marker file, in place", {"markers", "set", doc.string(), "--from", (dir / "bad.json").string(), "--in-place"}, "", 2},
      {"bad marker file, to a target", {"markers", "set", doc.string(), "--from", (dir / "bad.json").string(), "-o", target.string()}, "", 2},
      {"output over the input without --in-place", {"markers", "set", doc.string(), "--from", (dir / "good.json").string(), "-o", doc.string()}, "", 1},
      {"output is a folder", {"markers", "set", doc.string(), "--from", (dir / "good.json").string(), "-o", dir.Path().string()}, "", 3},
      // The write itself fails half way: a 4 KiB file size limit (the
      // output is larger).
      {"write fails half way", {"markers", "set", doc.string(), "--from", (dir / "good.json").string(), "--in-place"}, "ulimit -f 4;", 3},
      {"write fails half way, to a target", {"markers", "set", doc.string(), "--from", (dir / "good.json").string(), "-o", target.string()}, "ulimit -f 4;", 3},
      {"bad index", {"ingredient", "remove", doc.string(), "9", "-o", target.string()}, "", 1},
      // A report goes into the target as it is written: an input that fails,
      // or a write that fails, leaves the target as it was.
      {"collect from a bad input, to a target", {"collect", (dir / "bad.json").string(), "-o", target.string()}, "", 2},
      {"collect write fails half way, to a target", {"collect", doc.string(), "--format", "json", "-o", target.string()}, "ulimit -f 4;", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = RunTool(c.args, "", c.prefix);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(ReadFile(doc), original);
    EXPECT_EQ(ReadFile(target), "existing output");
    EXPECT_EQ(FileCount(dir.Path()), files) << "a temporary file was left behind";
  }
}

TEST(OutputSafety, InPlaceReplacesOnlyASidecarAndKeepsItsMode) {
  TempDir dir;
  const auto doc = dir / "doc.xmp";
  WriteFile(doc, ReadFile(SamplePath()));
  fs::permissions(doc, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFile(dir / "good.json", "{\"name\": \"only\", \"startTime\": \"1s\"}\n");
  RunResult r = RunTool({"markers", "set", doc.string(), "--from", (dir / "good.json").string(), "--in-place"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::status(doc).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RunResult listed = RunTool({"markers", doc.string(), "--format", "json"});
  EXPECT_EQ(Lines(listed.out).size(), 1u) << listed.out;

  // A file of unknown format with an embedded packet is never rewritten as a sidecar.
  const auto movie = dir / "clip.bin";
  const std::string movieBytes = std::string("\0\0\0\x08junk", 8) + ReadFile(SamplePath()) + "\xFF\xFF";
  WriteFile(movie, movieBytes);
  RunResult refused = RunTool({"markers", "set", movie.string(), "--from", (dir / "good.json").string(), "--in-place"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("sidecar"), std::string::npos);
  EXPECT_EQ(ReadFile(movie), movieBytes);
  // ... but a sidecar can be made from it.
  RunResult sidecar = RunTool({"markers", "set", movie.string(), "--from", (dir / "good.json").string(), "-o", (dir / "clip.xmp").string()});
  EXPECT_EQ(sidecar.status, 0) << sidecar.err;
}
