// The index against the tools that read the same files: an archive of every
// format indexed, changed (files rewritten, added, removed, renamed, one
// replaced under the same size and time) and indexed again equals a fresh
// index of the new tree, table for table; `search` prints what `markers` and
// `collect` print over the same files; a run killed with SIGKILL leaves a
// consistent index that the next run completes. The same in PostgreSQL
// (PostgresTest.cpp).

#include "IndexScenarios.h"

using namespace index_test;

class Toolkit : public ::testing::Environment {
 public:
  void SetUp() override { SXMPMeta::Initialize(); }
  void TearDown() override {
    SXMPMeta::Terminate();
    std::error_code error;
    fs::remove_all(MediaBases(), error);
  }
};
const auto* const kToolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

TEST(IndexSqlite, IncrementalRunEqualsFreshIndexAndSearchEqualsMarkersAndCollect) {
  if (!Have("ffmpeg") || !Have("sqlite3")) GTEST_SKIP() << "needs ffmpeg and sqlite3";
  TempDir dir;
  CheckIncrementalIndex(dir.Path(), (dir / "index.db").string(), (dir / "fresh.db").string());
}

TEST(IndexSqlite, KilledRunLeavesConsistentIndexThatTheNextRunCompletes) {
  if (!Have("sqlite3")) GTEST_SKIP() << "needs sqlite3";
  TempDir dir;
  CheckKilledRun(dir.Path(), (dir / "index.db").string(), (dir / "fresh.db").string());
}

TEST(IndexSqlite, SearchFiltersMatchTheMarkersTheyName) {
  if (!Have("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  CheckSearchFilters(dir.Path(), (dir / "index.db").string());
}
