// Inputs that are not regular files, and files too large or cut short while
// they are read: answered at once, in bounded memory, with a clear error,
// never a block in open(), a signal or gigabytes read first. The child's
// peak memory comes from wait4; a watchdog kills a child that hangs.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../cli/ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::TempDir;
using cli_test::WriteFile;

// Loose: the faults this guards against took gigabytes.
constexpr long kMaxRssKiB = 256 * 1024;

struct ChildRun {
  int status = -1;         // exit status, or 128 + signal
  long maxRssKiB = 0;
  bool hung = false;       // killed by the watchdog
  std::string err;
};

ChildRun RunChild(const std::vector<std::string>& args, const fs::path& errFile, int watchdogSeconds = 120,
                  const std::function<void(pid_t)>& whileRunning = nullptr) {
  ChildRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open("/dev/null", O_WRONLY);
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    std::string program = QELCHRONO_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (whileRunning) whileRunning(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
  int status = 0;
  struct rusage usage {};
  while (true) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      run.hung = true;
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.maxRssKiB = usage.ru_maxrss;
  run.err = ReadFile(errFile);
  return run;
}

struct KindCase {
  const char* name;
  std::vector<std::string> args;  // "DIR" is replaced by the test's folder
  const char* message;
};

TEST(InputKind, FifosAndDevicesAreRefusedAtOnceInBoundedMemory) {
  TempDir dir;
  const std::string d = dir.Path().string();
  WriteFile(dir / "doc.xmp",
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>");
  ASSERT_EQ(::mkfifo((dir / "fifo.xmp").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/urandom", dir / "random.otio");
  fs::create_symlink("/dev/zero", dir / "zero.csv");
  fs::create_symlink("/dev/zero", dir / "zero.mp4");
  const std::string doc = d + "/doc.xmp", out = d + "/out.xmp";
  const KindCase cases[] = {
      {"markers /dev/zero", {"markers", "/dev/zero"}, "/dev/zero: not a regular file (a character device)"},
      {"three at once", {"markers", "-j", "3", "/dev/zero", "/dev/zero", "/dev/zero"}, "not a regular file"},
      {"a link to /dev/zero named .mp4", {"tracks", d + "/zero.mp4"}, "not a regular file (a character device)"},
      {"a FIFO as input", {"markers", d + "/fifo.xmp"}, "not a regular file (a FIFO)"},
      {"a FIFO as --in-place input", {"markers", "set", d + "/fifo.xmp", "--from", d + "/fifo.json", "--in-place"},
       "not a regular file (a FIFO)"},
      {"a FIFO as --from", {"markers", "set", doc, "--from", d + "/fifo.json", "-o", out}, "fifo.json: not a regular file (a FIFO)"},
      {"/dev/urandom as an interchange --from", {"markers", "set", doc, "--from", d + "/random.otio", "-o", out},
       "random.otio: not a regular file (a character device)"},
      {"/dev/zero as a CSV --from", {"markers", "set", doc, "--from", d + "/zero.csv", "-o", out},
       "zero.csv: not a regular file (a character device)"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = RunChild(c.args, dir / "err", 60);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_LT(run.maxRssKiB, kMaxRssKiB);
    EXPECT_FALSE(fs::exists(out));
  }
}

// A file of no known format: scanned in chunks (a packet across the chunk
// boundaries found near the end of 3 GiB), refused unread above the scan's
// bound (20 GB), in bounded memory either way.
TEST(InputKind, LargeFilesOfNoKnownFormatAreScannedInBoundedMemory) {
  TempDir dir;
  const fs::path sparse = dir / "huge.bin";
  const std::string packet =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"found/at-the-end\"/></rdf:RDF></x:xmpmeta>"
      "<?xpacket end=\"r\"?>";
  {
    int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const off_t size = off_t{3} << 30;
    if (::ftruncate(fd, size) != 0) {
      ::close(fd);
      GTEST_SKIP() << "needs a file system with sparse files";
    }
    // Straddling a 4 MiB chunk boundary, a few MiB before the end.
    const off_t at = size - (off_t{3} << 20) - 40;
    ASSERT_EQ(::pwrite(fd, packet.data(), packet.size(), at), static_cast<ssize_t>(packet.size()));
    ::close(fd);
  }
  ChildRun run = RunChild({"tracks", sparse.string()}, dir / "err");
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.maxRssKiB, kMaxRssKiB);

  ASSERT_EQ(::truncate(sparse.c_str(), off_t{20} * 1000 * 1000 * 1000), 0);
  run = RunChild({"markers", sparse.string()}, dir / "err");
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("huge.bin: no known format, and larger than 4 GiB: not scanned for an XMP packet"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.maxRssKiB, kMaxRssKiB);
}

// Another process cuts the file short while it is scanned: an error (or,
// when the scan finished first, its answer), never SIGBUS.
TEST(InputKind, AFileCutShortWhileItIsScannedGivesAnError) {
  TempDir dir;
  const fs::path file = dir / "shrinking.bin";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, (off_t{4} << 30) - 1), 0);
      ::close(fd);
    }
    const ChildRun run = RunChild({"markers", file.string()}, dir / "err", 120, [&](pid_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10 + 15 * round));
      ASSERT_EQ(::truncate(file.c_str(), 4096), 0);
    });
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.status, 2) << run.err;
    const bool shrank = run.err.find("the file shrank while it was read") != std::string::npos;
    const bool finished = run.err.find("no XMP packet found") != std::string::npos;
    EXPECT_TRUE(shrank || finished) << run.err;
  }
}

}  // namespace
