// The index in a real PostgreSQL server, started for these tests in a
// temporary folder (tests/support/pg_server.py; as root it runs as nobody)
// and stopped at the end: the same scenarios as SQLite, an index equal table
// for table to SQLite's of the same tree, two runs at once without
// duplicate rows, and a server that goes away in the middle of a run.

#include "IndexScenarios.h"

using namespace index_test;

namespace {

class Postgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir();
    int status = 0;
    const std::string out = Shell(std::string("python3 ") + QELCHRONO_PG_SERVER + " start " + ShellQuote(s_dir->Path().string()), &status);
    if (status != 0) {
      s_skip = status == 77 ? "needs PostgreSQL's server (Debian: postgresql)" : "the PostgreSQL server did not start: " + out;
      return;
    }
    if (!Have("psql")) s_skip = "needs psql (Debian: postgresql-client)";
  }
  static void TearDownTestSuite() {
    Shell(std::string("python3 ") + QELCHRONO_PG_SERVER + " stop " + ShellQuote(s_dir->Path().string()));
    delete s_dir;
    s_dir = nullptr;
  }
  void SetUp() override {
    if (!s_skip.empty()) GTEST_SKIP() << s_skip;
  }
  // A new database of the server.
  static std::string Database(const std::string& name) {
    std::string uri = Shell(std::string("python3 ") + QELCHRONO_PG_SERVER + " createdb " +
                            ShellQuote(s_dir->Path().string()) + " " + name);
    while (!uri.empty() && (uri.back() == '\n' || uri.back() == ' ')) uri.pop_back();
    return uri;
  }
  static void Server(const char* command) {
    Shell(std::string("python3 ") + QELCHRONO_PG_SERVER + " " + command + " " + ShellQuote(s_dir->Path().string()));
  }

  static TempDir* s_dir;
  static std::string s_skip;
};

TempDir* Postgres::s_dir = nullptr;
std::string Postgres::s_skip;

}  // namespace

TEST_F(Postgres, IncrementalRunEqualsFreshIndexAndSqlitesAndSearchEqualsMarkersAndCollect) {
  if (!Have("ffmpeg") || !Have("sqlite3")) GTEST_SKIP() << "needs ffmpeg and sqlite3";
  TempDir dir;
  const std::string db = Database("incremental");
  CheckIncrementalIndex(dir.Path(), db, Database("fresh"));
  // The same rows as a SQLite index of the same tree.
  const std::string sqlite = (dir / "index.db").string();
  IndexRun(dir / "archive", sqlite);
  EXPECT_EQ(Dump(db), Dump(sqlite));
}

TEST_F(Postgres, KilledRunLeavesConsistentIndexThatTheNextRunCompletes) {
  TempDir dir;
  CheckKilledRun(dir.Path(), Database("killed"), Database("killedfresh"));
}

TEST_F(Postgres, SearchFiltersMatchTheMarkersTheyName) {
  if (!Have("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  CheckSearchFilters(dir.Path(), Database("filters"));
}

TEST_F(Postgres, TwoRunsAtOnceWriteEachFileOnce) {
  if (!Have("ffmpeg") || !Have("sqlite3")) GTEST_SKIP() << "needs ffmpeg and sqlite3";
  TempDir dir;
  Archive archive = MakeArchive(dir / "archive", 400, 20, 4);
  const std::string db = Database("together");
  // Both on an empty database (both make the tables), then both again after
  // a change.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) MutateArchive(archive);
    const pid_t a = StartTool({"index", archive.root.string(), "--db", db, "-j", "3"}, dir / "a.log");
    const pid_t b = StartTool({"index", archive.root.string(), "--db", db, "-j", "2"}, dir / "b.log");
    EXPECT_EQ(WaitTool(a), 2) << ReadFile(dir / "a.log");  // 2: the bad files
    EXPECT_EQ(WaitTool(b), 2) << ReadFile(dir / "b.log");
    EXPECT_EQ(ReadFile(dir / "a.log").find("cannot"), std::string::npos) << ReadFile(dir / "a.log");
  }
  const std::string sqlite = (dir / "index.db").string();
  IndexRun(archive.root, sqlite);
  EXPECT_EQ(Dump(db), Dump(sqlite));
}

TEST_F(Postgres, ServerGoingAwayStopsTheRunClearlyAndTheNextRunCompletesIt) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  TempDir dir;
  const fs::path root = dir / "archive";
  for (int i = 0; i < 6000; ++i) {
    const fs::path name = root / std::to_string(i % 10) / ("s" + std::to_string(i) + ".xmp");
    if (i < 10) fs::create_directories(name.parent_path());
    WriteFile(name, MarkersPacket(i, i % 6));
  }
  const std::string db = Database("goesaway");
  const pid_t pid = StartTool({"index", root.string(), "--db", db, "-j", "1"}, dir / "run.log");
  int status = 0;
  const bool interrupted = WaitForFiles(db, 1, pid, &status);
  Server("kill");
  if (interrupted) status = WaitTool(pid);
  Server("start");
  if (!interrupted) GTEST_SKIP() << "the run ended before the server could be stopped";
  const std::string log = ReadFile(dir / "run.log");
  EXPECT_EQ(status, 2) << log;
  EXPECT_NE(log.find("the connection to the server was lost"), std::string::npos) << log;
  EXPECT_NE(log.find("run the index again to finish it"), std::string::npos) << log;
  const long indexed = Count(db, "files");
  EXPECT_LT(indexed, 6000);
  EXPECT_EQ(IndexRun(root, db), std::to_string(6000 - indexed) + " added, 0 changed, " + std::to_string(indexed) +
                                   " unchanged, 0 removed, 0 failed");
  const std::string sqlite = (dir / "index.db").string();
  IndexRun(root, sqlite);
  EXPECT_EQ(Dump(db), Dump(sqlite));
}
