// markers set into media files made by ffmpeg: ExifTool reads back the
// markers we wrote (exempi where ExifTool reads no XMP of the format),
// ffmpeg decodes every frame as before, ExifTool's -validate finds nothing
// new, and a run of in-place edits keeps the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;
using media_test::MediaKind;

// Times are whole frames at 25 per second, the rate that MarkerJson() writes and the commands pass
// with --rate.
struct Expected {
  std::string name;
  long long startFrame, durationFrames;
};

// Covers overlapping markers (0 to 12 and 10 to 15), one without length and a name beyond ASCII.
// The set is in order of start, because the check compares by position.
std::vector<Expected> SmallSet() { return {{"Intro", 0, 12}, {"Mosaic", 10, 5}, {"Outro \xC3\xA9t\xC3\xA9", 37, 0}}; }

// Starts lie 3 frames apart and lengths run from 1 to 7, so many markers overlap. The last, number
// 1999, starts at 5997 and lasts 1 + 1999 % 7 = 5 frames.
std::vector<Expected> LargeSet() {
  std::vector<Expected> set;
  for (int i = 0; i < 2000; ++i) set.push_back({"Marker number " + std::to_string(i), i * 3, 1 + i % 7});
  return set;
}

// Writes one JSON object per line, not an array. Frame 37 becomes "37f25", so with --rate 25/1 the
// numbers read back equal the frame counts.
std::string MarkerJson(const std::vector<Expected>& markers) {
  std::string text;
  for (const auto& m : markers) {
    nlohmann::json line = {{"name", m.name},
                           {"startTime", std::to_string(m.startFrame) + "f25"},
                           {"duration", std::to_string(m.durationFrames) + "f25"}};
    text += line.dump() + "\n";
  }
  return text;
}

// A missing field counts as 0, so a marker of no length matches whether its duration is written or
// left out. Numbers and numeric text are both accepted.
long long Frames(const nlohmann::json& marker, const char* field) {
  if (!marker.contains(field)) return 0;
  const auto& value = marker[field];
  return value.is_number() ? value.get<long long>() : std::stoll(value.get<std::string>());
}

// The ASSERTs leave only this function, so the calling test goes on after a failure. The size is
// checked before the loop because indexing past the end of a const array is not allowed.
void ExpectExifToolSees(const fs::path& file, const std::vector<Expected>& expected, bool exifToolReads = true) {
  SCOPED_TRACE(file.string());
  nlohmann::json tracks = media_test::ExifToolTracks(file, exifToolReads);
  ASSERT_TRUE(tracks.is_array()) << "ExifTool found no XMP tracks";
  ASSERT_EQ(tracks.size(), 1u);
  const nlohmann::json& markers = tracks[0]["Markers"];
  ASSERT_EQ(markers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(markers[i]["Name"], expected[i].name) << i;
    EXPECT_EQ(Frames(markers[i], "StartTime"), expected[i].startFrame) << i;
    EXPECT_EQ(Frames(markers[i], "Duration"), expected[i].durationFrames) << i;
  }
}

class MediaRoundTrip : public ::testing::TestWithParam<MediaKind> {};

TEST_P(MediaRoundTrip, MarkersReadByExifToolAndMediaUnchanged) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  if (!media_test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  const MediaKind& kind = GetParam();
  if (!kind.exifToolReads && !media_test::HaveProgram("exempi")) GTEST_SKIP() << "exempi is not installed";
  const std::string ext = std::string(".") + kind.extension;
  TempDir dir;
  const fs::path original = dir / ("original" + ext);
  ASSERT_TRUE(media_test::MakeMedia(kind, original)) << "ffmpeg could not make " << kind.name;
  // Taken before any marker is written; all later files are measured against these hashes.
  const std::string originalHashes = media_test::FrameHashes(original);
  const std::string originalBytes = ReadFile(original);
  WriteFile(dir / "small.json", MarkerJson(SmallSet()));
  WriteFile(dir / "large.json", MarkerJson(LargeSet()));

  // A media file without XMP reads as empty metadata.
  RunResult empty = RunTool({"markers", original.string(), "--format", "json"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "");

  const fs::path small = dir / ("small" + ext);
  RunResult r = RunTool({"markers", "set", original.string(), "--from", (dir / "small.json").string(), "--rate",
                         "25/1", "-o", small.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Output through -o must leave the input as it was, byte for byte.
  EXPECT_EQ(ReadFile(original), originalBytes) << "the input changed";
  ExpectExifToolSees(small, SmallSet(), kind.exifToolReads);
  EXPECT_EQ(media_test::FrameHashes(small), originalHashes);

  // 2,000 markers outgrow any padding: the file is rewritten around them.
  const fs::path large = dir / ("large" + ext);
  // Starts from the small result, not the original, so markers already present are replaced by a
  // far larger set.
  r = RunTool({"markers", "set", small.string(), "--from", (dir / "large.json").string(), "--rate", "25/1", "-o",
               large.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectExifToolSees(large, LargeSet(), kind.exifToolReads);
  EXPECT_EQ(media_test::FrameHashes(large), originalHashes);
  RunResult listed = RunTool({"markers", large.string(), "--format", "csv"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The last marker of the set: finding it shows the list was not cut short.
  EXPECT_NE(listed.out.find("Marker number 1999"), std::string::npos);

  // --in-place gives the same, growing and then shrinking back into the room.
  const fs::path edited = dir / ("edited" + ext);
  fs::copy_file(original, edited);
  for (const char* set : {"small.json", "large.json", "small.json"}) {
    r = RunTool({"markers", "set", edited.string(), "--from", (dir / set).string(), "--rate", "25/1", "--in-place"});
    ASSERT_EQ(r.status, 0) << set << ": " << r.err;
  }
  ExpectExifToolSees(edited, SmallSet(), kind.exifToolReads);
  EXPECT_EQ(media_test::FrameHashes(edited), originalHashes);
  // Files fresh from ffmpeg may already draw warnings, so only those absent from the original's
  // list count as failures.
  const std::vector<std::string> before = media_test::ValidationWarnings(original);
  for (const fs::path& written : {small, large, edited})
    for (const std::string& warning : media_test::ValidationWarnings(written))
      EXPECT_NE(std::find(before.begin(), before.end(), warning), before.end())
          << written << ": new ExifTool warning: " << warning;
}

// Every save adds an xmpMM:History entry: the padding a write leaves must
// take ten more saves without the file being rewritten.
TEST_P(MediaRoundTrip, TenInPlaceEditsKeepTheFilesInodeAndSize) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const MediaKind& kind = GetParam();
  TempDir dir;
  const fs::path file = dir / (std::string("edited.") + kind.extension);
  ASSERT_TRUE(media_test::MakeMedia(kind, file)) << "ffmpeg could not make " << kind.name;
  const std::string originalHashes = media_test::FrameHashes(file);
  // Each round uses another name and start, so no edit repeats the last. A failed ASSERT leaves
  // only the lambda, not the test.
  auto edit = [&](int round) {
    WriteFile(dir / "one.json", MarkerJson({{"Take " + std::to_string(round), round, 1}}));
    RunResult r = RunTool({"markers", "set", file.string(), "--from", (dir / "one.json").string(), "--rate", "25/1",
                           "--in-place"});
    ASSERT_EQ(r.status, 0) << round << ": " << r.err;
  };
  // The first edit may rewrite the file to make room, so inode and size are recorded only after
  // it.
  edit(0);
  struct stat first {};
  ASSERT_EQ(::stat(file.c_str(), &first), 0);
  for (int round = 1; round <= 10; ++round) {
    edit(round);
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    // A new file renamed over the old one would have another inode, so an equal number together
    // with an equal size shows the bytes were changed in place.
    EXPECT_EQ(now.st_ino, first.st_ino) << "edit " << round << " rewrote the file";
    EXPECT_EQ(now.st_size, first.st_size) << "edit " << round;
  }
  RunResult listed = RunTool({"markers", file.string(), "--format", "csv"});
  // Only the last round wrote this name, so it shows that the final edit took effect and the file
  // was not simply left alone.
  EXPECT_NE(listed.out.find("Take 10"), std::string::npos) << listed.out;
  EXPECT_EQ(media_test::FrameHashes(file), originalHashes);
}

// Runs both tests for each media kind. The kind's name ends up in the test's name, so it must be
// unique and free of punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(Formats, MediaRoundTrip, ::testing::ValuesIn(media_test::MediaKinds()),
                         [](const ::testing::TestParamInfo<MediaKind>& param) { return std::string(param.param.name); });

}  // namespace
