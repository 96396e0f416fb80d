/*
 * Runs the command line tool as a separate process against a database named by a string, so the
 * same checks serve an SQLite file and a PostgreSQL URL. Each scenario generates an archive below
 * `work`, indexes it and holds the result against an independent answer: an index built afresh in
 * a second database, the output of the tool's direct readers, or a filter worked out here. The
 * databases passed in must start empty, because the expected summaries, dumps and hits cover the
 * generated archive alone.
 */
#ifndef QELCHRONO_TESTS_INDEX_INDEXSCENARIOS_H
#define QELCHRONO_TESTS_INDEX_INDEXSCENARIOS_H

// The scenarios both databases go through (SQLite and PostgreSQL).

#include <fnmatch.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "ArchiveFixture.h"

namespace index_test {

// Status 2 passes as well as 0, since a run over an archive with broken files ends with it. The
// callers judge the run by the summary, the last line printed.
inline std::string IndexRun(const fs::path& root, const std::string& db, const char* jobs = "4") {
  const RunResult r = RunTool({"index", root.string(), "--db", db, "-j", jobs});
  EXPECT_TRUE(r.status == 0 || r.status == 2) << r.err;
  return Summary(r);
}

// The tool's own json/csv over the tree, for comparison.
inline std::string ToolOutput(const std::vector<std::string>& args) { return RunTool(args).out; }

// The index must answer byte for byte, order included, as the tool does when it reads the tree
// itself. It has to hold this tree and nothing else, and be up to date with it.
inline void CheckSearchEqualsReaders(const fs::path& root, const std::string& db) {
  const std::string tree = root.string();
  EXPECT_EQ(RunTool({"search", "--db", db, "--format", "json"}).out, ToolOutput({"markers", tree, "--format", "json"}));
  EXPECT_EQ(RunTool({"search", "--db", db, "--format", "csv"}).out, ToolOutput({"markers", tree, "--format", "csv"}));
  EXPECT_EQ(RunTool({"search", "--db", db, "--collected", "--format", "json"}).out,
            ToolOutput({"collect", tree, "--format", "json"}));
  EXPECT_EQ(RunTool({"search", "--db", db, "--collected", "--format", "csv"}).out,
            ToolOutput({"collect", tree, "--format", "csv"}));
}

// Rewrites, adds, removes and renames files; returns the summary the next
// run must print.
inline std::string MutateArchive(Archive& a) {
  const fs::path& root = a.root;
  for (int i = 0; i < 20; ++i) WriteFile(root / a.sidecars[i], MarkersPacket(5000 + i, 7));
  // The same bytes under a new inode, with the old size and time: only the
  // inode tells.
  {
    const fs::path file = root / a.sidecars[20];
    const auto time = fs::last_write_time(file);
    // The copy is made while the old file still exists, so the two cannot share an inode; the
    // rename then puts the new inode under the old path.
    fs::copy_file(file, root / "replacement.tmp");
    fs::last_write_time(root / "replacement.tmp", time);
    fs::rename(root / "replacement.tmp", file);
  }
  WriteMedia(root / a.media[0], MediaBaseNames()[0], MarkersPacket(6000, 3));
  fs::create_directories(root / "new");
  for (int i = 0; i < 15; ++i) WriteFile(root / ("new/n" + std::to_string(i) + ".xmp"), MarkersPacket(7000 + i, 2));
  WriteMedia(root / "new/m.mov", "clip.mov", MarkersPacket(7100, 2));
  WriteMedia(root / "new/t.wav", "tone.wav", MarkersPacket(7101, 3));
  for (int i = 30; i < 40; ++i) fs::remove(root / a.sidecars[i]);
  fs::create_directories(root / "renamed");
  // A rename counts as one file removed and one added, as the index goes by path.
  for (int i = 40; i < 50; ++i) fs::rename(root / a.sidecars[i], root / ("renamed/r" + std::to_string(i) + ".xmp"));
  // The extra 1 is media/plain.wav, which has no XMP but is read without error.
  const std::size_t before = a.sidecars.size() + a.compositions.size() + a.media.size() + 1;
  // Changed: 20 sidecars, the replaced one and one media file. Removed: 10 deleted and 10 renamed.
  // Added: 15 + 2 new and 10 renamed. With 297 readable files before, 255 stay unchanged.
  const std::size_t changed = 22, removed = 20, added = 27;
  return std::to_string(added) + " added, " + std::to_string(changed) + " changed, " +
         std::to_string(before - changed - removed) + " unchanged, " + std::to_string(removed) + " removed, 2 failed";
}

inline void CheckIncrementalIndex(const fs::path& work, const std::string& db, const std::string& fresh) {
  Archive archive = MakeArchive(work / "archive", 200, 40, 8);
  const std::size_t readable = archive.sidecars.size() + archive.compositions.size() + archive.media.size() + 1;
  EXPECT_EQ(IndexRun(archive.root, db), std::to_string(readable) + " added, 0 changed, 0 unchanged, 0 removed, 2 failed");
  // The two failed files have rows too: 297 + 2 = 299.
  EXPECT_EQ(Count(db, "files"), static_cast<long>(readable + 2));
  // The failed files are recorded with their errors.
  EXPECT_NE(Query(db, "SELECT error FROM files WHERE path LIKE '%broken.xmp'").find("malformed XMP"), std::string::npos);
  EXPECT_EQ(IndexRun(archive.root, db, "1"), "0 added, 0 changed, " + std::to_string(readable) + " unchanged, 0 removed, 2 failed");
  CheckSearchEqualsReaders(archive.root, db);

  const std::string expected = MutateArchive(archive);
  EXPECT_EQ(IndexRun(archive.root, db), expected);
  const std::string freshSummary = IndexRun(archive.root, fresh, "2");
  EXPECT_NE(freshSummary.find(" 0 unchanged, 0 removed, 2 failed"), std::string::npos) << freshSummary;
  const std::string dump = Dump(db);
  // Guards the comparison below, which two equal error texts or two empty dumps would also pass.
  EXPECT_GT(dump.size(), 10000u);
  EXPECT_EQ(dump, Dump(fresh));
  CheckSearchEqualsReaders(archive.root, db);
}

inline void CheckKilledRun(const fs::path& work, const std::string& db, const std::string& fresh) {
  const fs::path root = work / "archive";
  const int files = 6000;
  for (int i = 0; i < files; ++i) {
    const fs::path name = root / std::to_string(i % 10) / ("s" + std::to_string(i) + ".xmp");
    if (i < 10) fs::create_directories(name.parent_path());
    WriteFile(name, MarkersPacket(i, i % 6));
  }
  const pid_t pid = StartTool({"index", root.string(), "--db", db, "-j", "1"}, work / "killed.log");
  int status = 0;
  // False means the tool has ended and its pid is already reaped, so the pid must not be signalled
  // or waited for again.
  if (!WaitForFiles(db, 1, pid, &status)) {
    ADD_FAILURE() << "the run ended (" << status << ") before it could be killed: " << ReadFile(work / "killed.log");
    return;
  }
  ::kill(pid, SIGKILL);
  // Collects the process before the database is queried; 128 + 9 = 137 shows that the signal ended
  // it.
  EXPECT_EQ(WaitTool(pid), 128 + SIGKILL);
  const long indexed = Count(db, "files");
  EXPECT_GT(indexed, 0);
  EXPECT_LT(indexed, files) << "killed too late to show anything";
  if (!IsPostgres(db)) {
    EXPECT_EQ(Query(db, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Query(db, "PRAGMA foreign_key_check"), "");
  }
  // Every file the index holds has all its markers: sN.xmp holds N % 6.
  const std::vector<std::string> counts = Lines(Query(
      db, "SELECT f.path, count(m.file_id) FROM files f LEFT JOIN markers m ON m.file_id = f.id GROUP BY f.path"));
  EXPECT_EQ(counts.size(), static_cast<std::size_t>(indexed));
  for (const std::string& line : counts) {
    // For ".../3/s13.xmp|1" the number after the last "/s" is 13 and the one after the bar is 1,
    // which is 13 % 6; std::stol stops at the first character that is no digit.
    const std::size_t s = line.rfind("/s"), bar = line.rfind('|');
    ASSERT_NE(bar, std::string::npos) << line;
    EXPECT_EQ(std::stol(line.substr(bar + 1)), std::stol(line.substr(s + 2)) % 6) << line;
  }
  const std::string rerun = IndexRun(root, db);
  EXPECT_EQ(rerun, std::to_string(files - indexed) + " added, 0 changed, " + std::to_string(indexed) +
                       " unchanged, 0 removed, 0 failed");
  IndexRun(root, fresh);
  EXPECT_EQ(Dump(db), Dump(fresh));
}

// The hits of a search against the markers `markers` lists, filtered here.
struct Filter {
  // The options for the tool; the fields below state the same condition for the check made here,
  // and an empty string sets none.
  std::vector<std::string> args;
  std::string type, name, file;
  std::int64_t start = 0, end = INT64_MAX;
  bool window = false;
};

// Treats marker and window as half-open. For a window of 2 s to 5 s, a marker ending at 2 s or
// starting at 5 s is out, and one of no length at 2 s is in. A window of no length at 4 s takes a
// marker of 4 s to 6 s but not one of 2 s to 4 s.
inline bool Overlaps(std::int64_t start, std::int64_t duration, const Filter& f) {
  std::int64_t end = duration > INT64_MAX - start ? INT64_MAX : start + duration;
  // A negative duration runs backwards from start: 10 s with -2 s covers 8 s to 10 s.
  if (end < start) std::swap(start, end);
  if (f.start == f.end) return start <= f.start && (end > f.start || (start == f.start && end == f.start));
  return start < f.end && (end > f.start || (end == start && start >= f.start));
}

inline void CheckSearchFilters(const fs::path& work, const std::string& db) {
  Archive archive = MakeArchive(work / "archive", 60, 10, 2);
  IndexRun(archive.root, db);
  constexpr std::int64_t kSecond = 254016000000;
  const std::vector<Filter> filters = {
      {{"--type", "Chapter"}, "Chapter", "", ""},
      {{"--name", "Scene 1*"}, "", "Scene 1*", ""},
      {{"--name", "Scene [!1]*-4 ünïcode"}, "", "Scene [!1]*-4 ünïcode", ""},
      {{"--file", "*/media/*"}, "", "", "*/media/*"},
      {{"--type", "Comment", "--file", "*/sidecars/3/*"}, "Comment", "", "*/sidecars/3/*"},
      {{"--start", "2s", "--duration", "3s"}, "", "", "", 2 * kSecond, 5 * kSecond, true},
      {{"--start", "4s", "--duration", "0"}, "", "", "", 4 * kSecond, 4 * kSecond, true},
      {{"--start", "10s", "--duration", "-2s", "--type", "Cue"}, "Cue", "", "", 8 * kSecond, 10 * kSecond, true},
  };
  const std::vector<std::string> all = Lines(ToolOutput({"markers", archive.root.string(), "--format", "json"}));
  ASSERT_GT(all.size(), 100u);
  for (const Filter& f : filters) {
    std::string expected;
    for (const std::string& line : all) {
      const auto record = nlohmann::json::parse(line);
      const std::string type = record["type"], name = record["name"], file = record["file"];
      if (!f.type.empty() && type != f.type) continue;
      if (!f.name.empty() && ::fnmatch(f.name.c_str(), name.c_str(), 0) != 0) continue;
      if (!f.file.empty() && ::fnmatch(f.file.c_str(), file.c_str(), 0) != 0) continue;
      if (f.window && !Overlaps(record["startTime"], record["duration"], f)) continue;
      expected += line + "\n";
    }
    std::vector<std::string> args = {"search", "--db", db, "--format", "json"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // A filter that matches nothing would prove nothing.
    EXPECT_FALSE(expected.empty()) << f.args[0] << " " << f.args[1];
    EXPECT_EQ(r.out, expected) << f.args[0] << " " << f.args[1];
  }
  // The table names each hit's file; a window on the collected records
  // keeps those of the nested documents on the top time line.
  const RunResult table = RunTool({"search", "--db", db, "--type", "Chapter", "--collected"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out.rfind("file ", 0), 0u) << table.out;
  // The first composition has one marker, made with seed 1000: its type index is (1000 + 0) % 4 =
  // 0, Chapter.
  EXPECT_NE(table.out.find((archive.root / archive.compositions[0]).string()), std::string::npos);
  const RunResult bad = RunTool({"search", "--db", db, "--start", "00:00:01:00"});
  // A time code without its rate is refused with status 1, where faulty input files give 2.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("with its rate"), std::string::npos) << bad.err;
}

}  // namespace index_test

#endif
