// JPEG packets beyond one segment: Extended XMP as ExifTool writes it reads
// whole, and the Extended XMP we write reads whole in ExifTool and exempi.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <qelmedia/MediaFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;

// Restarts one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The needles may contain zero bytes if they are built with an explicit length.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// Prepares a plain JPEG and a marker list too big for one segment, whose 16-bit length field ends
// at 65,535. Each test then has the JPEG written by one side and checks it with a reader.
class ExtendedXmp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::string markers;
    for (int i = 0; i < 600; ++i)
      markers += "{\"name\":\"Shot " + std::to_string(i) + "\",\"startTime\":\"" + std::to_string(i) +
                 "f25\",\"comment\":\"a comment long enough to make the packet grow past one segment\"}\n";
    WriteFile(m_dir / "markers.json", markers);
    // The kind is picked by position, so reordering MediaKinds() would hand these tests something
    // other than the JPEG they need.
    ASSERT_TRUE(media_test::MakeMedia(media_test::MediaKinds()[8], m_dir / "plain.jpg"));
  }
  // The JPEG with the 600 markers written by the tool.
  fs::path WriteOurs() {
    fs::path out = m_dir / "ours.jpg";
    RunResult r = RunTool({"markers", "set", (m_dir / "plain.jpg").string(), "--from",
                           (m_dir / "markers.json").string(), "--rate", "25/1", "-o", out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
  }
  // Counts lines of CSV, which works because the names and comments contain no line breaks.
  std::size_t MarkersWeRead(const fs::path& file) {
    RunResult r = RunTool({"markers", file.string(), "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    return Count(r.out, "\n") - 1;  // the header line
  }
  TempDir m_dir;
};

TEST_F(ExtendedXmp, OursIsSplitAndReadWholeByExifToolAndExempi) {
  const fs::path ours = WriteOurs();
  const std::string bytes = ReadFile(ours);
  // The signature ends in a zero byte, hence the explicit length. Two or more hits mean that the
  // extension itself was split over several segments, while the standard packet must appear once.
  EXPECT_GE(Count(bytes, std::string("http://ns.adobe.com/xmp/extension/\0", 35)), 2u);
  EXPECT_EQ(Count(bytes, std::string("http://ns.adobe.com/xap/1.0/\0", 29)), 1u);
  EXPECT_EQ(MarkersWeRead(ours), 600u);
  auto read = qelmedia::ReadXmpPacket(ours.string());
  // HasExtendedXMP points to the extension segments. Once the parts are merged it would refer to
  // nothing, so the reader must drop it.
  EXPECT_EQ(read.packet.find("HasExtendedXMP"), std::string::npos) << "the merged packet names no extension";

  // The outside readers are optional: a missing one leaves out its own block, and the remaining
  // checks still run.
  if (media_test::HaveProgram("exiftool")) {
    nlohmann::json tracks = media_test::ExifToolTracks(ours);
    ASSERT_TRUE(tracks.is_array());
    EXPECT_EQ(tracks[0]["Markers"].size(), 600u);
    // Looking at the last marker as well as the count catches a tail that was joined in the wrong
    // order.
    EXPECT_EQ(tracks[0]["Markers"][599]["Name"], "Shot 599");
  }
  if (media_test::HaveProgram("exempi")) {
    media_test::ShellResult dumped = media_test::Shell("exempi -x " + media_test::ShellQuote(ours.string()));
    ASSERT_TRUE(dumped.ok);
    EXPECT_EQ(Count(dumped.out, "<xmpDM:name>Shot "), 600u);
  }
  // Rewritten in place with the same markers: the old extension goes, the
  // new one replaces it, still whole.
  RunResult again = RunTool({"markers", "set", ours.string(), "--from", (m_dir / "markers.json").string(), "--rate",
                             "25/1", "--in-place"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The same number of segments as before shows that the old extension was removed and not left
  // beside the new one.
  EXPECT_EQ(Count(ReadFile(ours), std::string("http://ns.adobe.com/xmp/extension/\0", 35)),
            Count(bytes, std::string("http://ns.adobe.com/xmp/extension/\0", 35)));
  EXPECT_EQ(MarkersWeRead(ours), 600u);
}

TEST_F(ExtendedXmp, ExifToolsExtendedXmpReadsWhole) {
  if (!media_test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  // The sidecar gives ExifTool the same 600 markers to copy from, so both tests can expect the
  // same count.
  RunResult sidecar = RunTool({"markers", "set", (m_dir / "plain.jpg").string(), "--from",
                               (m_dir / "markers.json").string(), "--rate", "25/1", "-o",
                               (m_dir / "markers.xmp").string()});
  ASSERT_EQ(sidecar.status, 0) << sidecar.err;
  const fs::path theirs = m_dir / "theirs.jpg";
  // ExifTool edits a copy of the plain JPEG, which this tool has never written to, so the segments
  // found later are ExifTool's.
  fs::copy_file(m_dir / "plain.jpg", theirs);
  // Copied tag by tag, ExifTool splits what does not fit one segment.
  ASSERT_TRUE(media_test::Shell("exiftool -q -m -overwrite_original -tagsfromfile " +
                                media_test::ShellQuote((m_dir / "markers.xmp").string()) + " -xmp:all " +
                                media_test::ShellQuote(theirs.string()))
                  .ok);
  // If everything had fitted one segment, the read below would prove nothing about extensions, so
  // the test stops here.
  ASSERT_GE(Count(ReadFile(theirs), std::string("http://ns.adobe.com/xmp/extension/\0", 35)), 1u)
      << "ExifTool wrote no Extended XMP";
  EXPECT_EQ(MarkersWeRead(theirs), 600u);
}

}  // namespace
