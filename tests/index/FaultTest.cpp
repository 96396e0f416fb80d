// Bad input and faults around the index: a newer or foreign database is
// refused and left as it was, a locked or read-only one gives a clear error,
// an unreadable directory keeps what the index holds below it, symbolic
// link loops and FIFOs are recorded as failed files without hanging, a
// missing root changes nothing.

#include <sqlite3.h>
#include <sys/stat.h>

#include "IndexScenarios.h"

using namespace index_test;

namespace {

// A small tree of good sidecars.
fs::path SmallTree(const TempDir& dir, int files = 5) {
  const fs::path root = dir / "tree";
  fs::create_directories(root / "sub");
  for (int i = 0; i < files; ++i) WriteFile(root / (i % 2 ? "sub" : "") / ("f" + std::to_string(i) + ".xmp"), MarkersPacket(i, 2));
  return root;
}

}  // namespace

TEST(IndexFaults, NewerOrForeignDatabaseIsRefusedAndLeftAsItWas) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  TempDir dir;
  const fs::path root = SmallTree(dir);
  const std::string db = (dir / "index.db").string();
  ASSERT_EQ(RunTool({"index", root.string(), "--db", db}).status, 0);
  Query(db, "PRAGMA journal_mode = DELETE; UPDATE qelchrono_meta SET value = '99' WHERE key = 'schema_version'");
  const std::string before = ReadFile(db);
  WriteFile(root / "new.xmp", MarkersPacket(9, 1));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"index", root.string(), "--db", db}, {"search", "--db", db}}) {
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("written by a newer qelchrono (schema version 99; this one knows up to 1)"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(ReadFile(db), before);

  const std::string foreign = (dir / "foreign.db").string();
  Query(foreign, "CREATE TABLE accounts (id INTEGER)");
  const std::string foreignBytes = ReadFile(foreign);
  const RunResult r = RunTool({"index", root.string(), "--db", foreign});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a qelchrono index"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(foreign), foreignBytes);
  const RunResult junk = RunTool({"search", "--db", (root / "f0.xmp").string()});
  EXPECT_EQ(junk.status, 2);
  EXPECT_NE(junk.err.find("not a database"), std::string::npos) << junk.err;
  const RunResult missing = RunTool({"search", "--db", (dir / "none.db").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no index here"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "none.db"));
}

TEST(IndexFaults, LockedDatabaseWaitsThenFailsClearlyAndTheNextRunWorks) {
  TempDir dir;
  const fs::path root = SmallTree(dir);
  const std::string db = (dir / "index.db").string();
  ASSERT_EQ(RunTool({"index", root.string(), "--db", db}).status, 0);
  WriteFile(root / "new.xmp", MarkersPacket(9, 1));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const RunResult locked = RunTool({"index", root.string(), "--db", db, "--wait", "1"});
  EXPECT_EQ(locked.status, 2);
  EXPECT_NE(locked.err.find("locked by another process"), std::string::npos) << locked.err;
  // Searching goes on while a run writes.
  EXPECT_EQ(RunTool({"search", "--db", db, "--format", "json"}).status, 0);
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(Summary(RunTool({"index", root.string(), "--db", db})), "1 added, 0 changed, 5 unchanged, 0 removed, 0 failed");
}

TEST(IndexFaults, ReadOnlyDatabaseAndUnreadableDirectory) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  if (::geteuid() == 0 && !Have("setpriv")) GTEST_SKIP() << "needs setpriv to drop root's rights";
  if (const std::string why = cli_test::CannotRunAs(Unprivileged()); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path root = SmallTree(dir);
  const fs::path dbDir = dir / "db";
  fs::create_directories(dbDir);
  const std::string db = (dbDir / "index.db").string();
  ASSERT_EQ(RunTool({"index", root.string(), "--db", db}).status, 0);
  Query(db, "PRAGMA journal_mode = DELETE");
  const std::string user = Unprivileged();

  // The index and its folder are read-only for the user running the tool.
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dbDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  WriteFile(root / "new.xmp", MarkersPacket(9, 1));
  fs::permissions(root / "new.xmp", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string before = ReadFile(db);
  const RunResult readOnly = RunTool({"index", root.string(), "--db", db}, "", user);
  EXPECT_EQ(readOnly.status, 2);
  EXPECT_NE(readOnly.err.find("read-only"), std::string::npos) << readOnly.err;
  EXPECT_EQ(ReadFile(db), before);
  EXPECT_EQ(RunTool({"search", "--db", db}, "", user).status, 0);  // reading needs no write access
  fs::permissions(dbDir, fs::perms::owner_all | fs::perms::others_all);
  fs::permissions(db, fs::perms::owner_all | fs::perms::others_all);

  // A folder the tool cannot read: an error, and its files stay indexed.
  fs::permissions(root / "sub", fs::perms::none);
  const RunResult hidden = RunTool({"index", root.string(), "--db", db}, "", user);
  fs::permissions(root / "sub", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(hidden.status, 2);
  EXPECT_NE(hidden.err.find("sub: cannot read the directory"), std::string::npos) << hidden.err;
  EXPECT_EQ(Summary(hidden), "1 added, 0 changed, 3 unchanged, 0 removed, 1 failed");
  EXPECT_EQ(Count(db, "files"), 6);
  EXPECT_EQ(Summary(RunTool({"index", root.string(), "--db", db})), "0 added, 0 changed, 6 unchanged, 0 removed, 0 failed");
}

TEST(IndexFaults, LinkLoopsFifosAndMissingRoots) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  TempDir dir;
  const fs::path root = SmallTree(dir);
  const std::string db = (dir / "index.db").string();
  fs::create_symlink("loop-b.xmp", root / "loop-a.xmp");
  fs::create_symlink("loop-a.xmp", root / "loop-b.xmp");
  fs::create_directory_symlink("..", root / "sub" / "up");  // a folder loop: not followed
  fs::create_symlink("f0.xmp", root / "link.xmp");           // a link to a file is the file
  ASSERT_EQ(::mkfifo((root / "pipe.xmp").c_str(), 0644), 0);
  WriteFile(root / "latin1-\xE9t\xE9.xmp", MarkersPacket(3, 1));  // a name that is not UTF-8
  // A FIFO below a folder is passed over (as collect passes it over); one
  // given by name is recorded as failed, never opened.
  const RunResult r = RunTool({"index", root.string(), (root / "pipe.xmp").string(), "--db", db});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Summary(r), "6 added, 0 changed, 0 unchanged, 0 removed, 4 failed") << r.err;
  EXPECT_NE(r.err.find(".xmp: the path is not valid UTF-8"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("loop-a.xmp: cannot read: Too many levels of symbolic links"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pipe.xmp: not a regular file"), std::string::npos) << r.err;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM files WHERE path LIKE '%/up/%'"), "0\n");

  // A root that is gone is an error, not an empty archive.
  const std::string before = Dump(db);
  const RunResult gone =
      RunTool({"index", (dir / "unmounted").string(), root.string(), (root / "pipe.xmp").string(), "--db", db});
  EXPECT_EQ(gone.status, 2);
  EXPECT_NE(gone.err.find("unmounted: no such file or directory (nothing was changed in the index)"), std::string::npos)
      << gone.err;
  EXPECT_EQ(Dump(db), before);
}

TEST(IndexFaults, FileChangingWhileItIsReadIsRecordedAndReadAgainLater) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  TempDir dir;
  const fs::path root = SmallTree(dir, 400);
  const fs::path growing = root / "growing.xmp";
  WriteFile(growing, MarkersPacket(77, 3));
  // Another program appends to the file all the while (white space after
  // the packet: every state of it parses).
  const pid_t writer = ::fork();
  if (writer == 0) {
    for (;;) {
      const int fd = ::open(growing.c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0) {
        (void)!::write(fd, " ", 1);
        ::close(fd);
      }
      ::usleep(200);
    }
  }
  std::string seen;
  for (int attempt = 0; attempt < 5 && seen.find("changed while it was read") == std::string::npos; ++attempt) {
    const std::string db = (dir / ("attempt" + std::to_string(attempt) + ".db")).string();
    seen = RunTool({"index", root.string(), "--db", db, "-j", "1"}).err;
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_NE(seen.find("growing.xmp: changed while it was read"), std::string::npos) << seen;
  // Once it rests, the next run reads it.
  const std::string db = (dir / "index.db").string();
  RunTool({"index", root.string(), "--db", db});
  EXPECT_EQ(Query(db, "SELECT count(*) FROM markers m JOIN files f ON f.id = m.file_id WHERE f.path LIKE '%growing.xmp'"),
            "3\n");
}
