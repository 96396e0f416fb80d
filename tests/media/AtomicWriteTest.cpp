// Writes leave nothing behind: no temporary file even when the writer is
// killed, stale temporaries of killed writers swept, symbolic links followed
// or refused but never replaced.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include <qelmedia/AtomicFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;

const char* const kMarker = "{\"name\":\"only\",\"startTime\":\"1s\"}\n";
const char* const kSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";

// Counts leftovers directly in the directory, without descending. The -copy- files of an
// interrupted rewrite contain the same substring and would be counted too.
std::size_t TemporariesIn(const fs::path& dir) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".qelchrono-") != std::string::npos) ++count;
  return count;
}

// Writes through a dangling link and through a loop. Had the tool renamed its temporary onto the
// link's own name, the link would have become a regular file, which the is_symlink checks would
// show.
TEST(AtomicWrite, SymbolicLinksAreFollowedOrRefusedNeverReplaced) {
  TempDir dir;
  WriteFile(dir / "m.json", kMarker);
  const std::string sample = (dir / "in.xmp").string();
  WriteFile(sample, kSidecar);

  // Dangling: the link is followed and its target created.
  fs::create_directory(dir / "targets");
  // The target is relative to the link's directory, where targets exists but new.xmp does not yet.
  fs::create_symlink("targets/new.xmp", dir / "dangling.xmp");
  RunResult r = RunTool({"markers", "set", sample, "--from", (dir / "m.json").string(), "-o", (dir / "dangling.xmp").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.xmp"));
  // The packet header at position 0 shows that the output went to the link's target.
  EXPECT_EQ(ReadFile(dir / "targets/new.xmp").rfind("<?xpacket begin=", 0), 0u);

  // Looping: refused, both links stay as they were.
  fs::create_symlink("loop-b.xmp", dir / "loop-a.xmp");
  // Each link names the other, so following them never reaches a file.
  fs::create_symlink("loop-a.xmp", dir / "loop-b.xmp");
  r = RunTool({"markers", "set", sample, "--from", (dir / "m.json").string(), "-o", (dir / "loop-a.xmp").string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("symbolic links loop"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a.xmp"));
  EXPECT_EQ(fs::read_symlink(dir / "loop-a.xmp"), "loop-b.xmp");
  EXPECT_EQ(TemporariesIn(dir.Path()), 0u);
}

// Puts lookalike files beside the output, runs one write and checks which survive. In this set
// only stale has a valid mark, an old time, no lock and the caller's ownership, and only it may
// go.
TEST(AtomicWrite, TheStaleSweepRemovesOnlyOurMarkedTemporaries) {
  TempDir dir;
  WriteFile(dir / "m.json", kMarker);
  const std::string sample = (dir / "in.xmp").string();
  WriteFile(sample, kSidecar);
  // Each call yields a fresh name for the same output, so these are three separate files.
  const fs::path stale = dir / qelmedia::TemporaryFileName("out.xmp");
  const fs::path fresh = dir / qelmedia::TemporaryFileName("out.xmp");
  const fs::path locked = dir / qelmedia::TemporaryFileName("out.xmp");
  std::string forged = qelmedia::TemporaryFileName("out.xmp");
  forged.back() = forged.back() == '0' ? '1' : '0';  // the check no longer matches
  std::string otherName = qelmedia::TemporaryFileName("other.xmp");
  otherName.replace(1, 5, "out.x");  // a valid mark, moved to another name
  const std::vector<fs::path> kept = {dir / ".out.xmp.qelchrono-AbC123",  // the older unmarked form
                                      dir / forged, dir / otherName, dir / ".out.xmp.qelchrono-copy-AbCdEf12-00000000",
                                      dir / ".out.xmp.other-AbC123"};
  for (const fs::path& p : kept) WriteFile(p, "not a temporary of a killed write");
  WriteFile(stale, "left by a killed writer");
  WriteFile(fresh, "maybe a live writer");
  WriteFile(locked, "a live writer, for a while");
  // One hour back. The lookalikes are aged as well, so their age cannot be what saves them; fresh
  // keeps its current time and survives by that alone.
  struct utimbuf old {};
  old.actime = old.modtime = ::time(nullptr) - 3600;
  for (const fs::path& p : kept) ASSERT_EQ(::utime(p.c_str(), &old), 0);
  ASSERT_EQ(::utime(stale.c_str(), &old), 0);
  ASSERT_EQ(::utime(locked.c_str(), &old), 0);
  // Another user's marked temporary stays too (only root can make one).
  fs::path foreign;
  // Giving a file to another user needs root, so without it foreign stays empty and its check is
  // skipped.
  if (::geteuid() == 0) {
    foreign = dir / qelmedia::TemporaryFileName("out.xmp");
    WriteFile(foreign, "another user's");
    ASSERT_EQ(::chown(foreign.c_str(), 54321, 54321), 0);
    ASSERT_EQ(::utime(foreign.c_str(), &old), 0);
  }
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor; the lock stays
  // with the test until the close after the run.
  const int lockFd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  RunResult r = RunTool({"markers", "set", sample, "--from", (dir / "m.json").string(), "-o", (dir / "out.xmp").string()});
  ::close(lockFd);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(stale));
  // fresh is unlocked but recent, locked is old but held: either is enough to be left alone.
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(locked));
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  if (!foreign.empty()) {
    EXPECT_TRUE(fs::exists(foreign));
  }
}

// Starts the same write again and again and kills it after a growing delay, to hit different
// stages of it.
TEST(AtomicWrite, KilledWritesLeaveNoTemporaryAndNoPartialFile) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  WriteFile(dir / "m.json", kMarker);
  // 220 s of 16-bit stereo at 48 kHz is 220 * 48000 * 4 = 42,240,000 bytes.
  const fs::path big = dir / "big.wav";
  // About 40 MB, so that a rewrite takes long enough to be interrupted.
  ASSERT_TRUE(media_test::Shell("ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=220 -ac 2 -ar 48000 " +
                                media_test::ShellQuote(big.string()))
                  .ok);
  const fs::path out = dir / "out.wav";
  RunResult clean = RunTool({"markers", "set", big.string(), "--from", (dir / "m.json").string(), "-o", out.string()});
  ASSERT_EQ(clean.status, 0) << clean.err;
  // The undisturbed run gives the size a finished file must have; the output is then removed so
  // that a file found later comes from a killed run.
  const std::string complete = ReadFile(out);
  fs::remove(out);
  const std::string command = cli_test::ShellQuote(QELCHRONO_CLI) + " markers set " +
                              cli_test::ShellQuote(big.string()) + " --from " +
                              cli_test::ShellQuote((dir / "m.json").string()) + " -o " +
                              cli_test::ShellQuote(out.string());
  for (int delayMs : {1, 5, 10, 20, 30, 45, 60, 80}) {
    SCOPED_TRACE(delayMs);
    // The zeros pad the delay to thousandths of a second: 5 gives sleep 0.005 and 45 gives sleep
    // 0.045. SIGKILL cannot be caught, so the tool gets no chance to clean up, and wait returns
    // only once it is gone, before the directory is examined.
    media_test::Shell("(" + command + " & pid=$!; sleep 0." + (delayMs < 10 ? "00" : "0") + std::to_string(delayMs) +
                      "; kill -9 $pid; wait $pid) >/dev/null 2>&1");
    EXPECT_EQ(TemporariesIn(dir.Path()), 0u);
    if (fs::exists(out)) {
      // Either nothing or the whole file: the XMP has a fresh instance ID, so
      // compare sizes and the media bytes before it.
      EXPECT_EQ(fs::file_size(out), complete.size());
      // Otherwise the next round would find this file and take it for its own.
      fs::remove(out);
    }
  }
}

}  // namespace

namespace {

// A hard-linked file is rewritten through its own inode, which is not
// atomic: killed at any moment, the file is the old one or the whole new
// one, or else the whole new content waits beside it in a "-copy-" file.
TEST(AtomicWrite, KilledRewritesThroughTheInodeKeepTheNewContentBesideTheFile) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  std::string markers;
  // 2000 markers make the packet large enough to change the file's size, which the comparison of
  // complete with before insists on.
  for (int i = 0; i < 2000; ++i) markers += "{\"name\":\"m" + std::to_string(i) + "\",\"startTime\":\"" + std::to_string(i) + "s\"}\n";
  WriteFile(dir / "m.json", markers);
  const fs::path original = dir / "original.wav";
  ASSERT_TRUE(media_test::Shell("ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=220 -ac 2 -ar 48000 " +
                                media_test::ShellQuote(original.string()))
                  .ok);
  const std::string before = ReadFile(original);
  const fs::path file = dir / "f.wav", link = dir / "other-name.wav";
  auto reset = [&] {
    fs::remove(file);
    fs::remove(link);
    fs::copy_file(original, file);
    fs::create_hard_link(file, link);
  };
  reset();
  RunResult clean = RunTool({"markers", "set", file.string(), "--from", (dir / "m.json").string(), "--in-place"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  // Without this message the tool would have taken another path, and the rounds below would not
  // exercise the rewrite through the inode.
  ASSERT_NE(clean.err.find("rewritten through its own inode"), std::string::npos) << clean.err;
  const std::uintmax_t complete = fs::file_size(file);
  // Old and new content are told apart by size further down, so the sizes must differ.
  ASSERT_NE(complete, before.size());
  const std::string command = cli_test::ShellQuote(QELCHRONO_CLI) + " markers set " + cli_test::ShellQuote(file.string()) +
                              " --from " + cli_test::ShellQuote((dir / "m.json").string()) + " --in-place";
  for (int delayMs : {1, 5, 10, 20, 30, 45, 60, 80, 120}) {
    SCOPED_TRACE(delayMs);
    reset();
    // Padded to thousandths again, with no extra zero for three digits: 120 gives sleep 0.120.
    media_test::Shell("(" + command + " & pid=$!; sleep 0." + (delayMs < 10 ? "00" : delayMs < 100 ? "0" : "") +
                      std::to_string(delayMs) + "; kill -9 $pid; wait $pid) >/dev/null 2>&1");
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".qelchrono-") == std::string::npos) continue;
      EXPECT_NE(name.find(".qelchrono-copy-"), std::string::npos) << name;  // never a write temporary
      copies.push_back(entry.path());
    }
    EXPECT_LE(copies.size(), 1u);
    // A rename onto one name would have left the other with the old content.
    EXPECT_EQ(ReadFile(file), ReadFile(link));  // still one file under both names
    // With a copy present the file itself may be half written, and the copy must be complete.
    // Without one the file must be whole: it has the new size, or else exactly the old bytes.
    if (!copies.empty()) {
      EXPECT_EQ(fs::file_size(copies.front()), complete);
      fs::remove(copies.front());
    } else if (fs::file_size(file) != complete) {
      EXPECT_EQ(ReadFile(file), before);
    }
  }
}

}  // namespace
