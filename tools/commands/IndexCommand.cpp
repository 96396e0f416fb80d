// qelchrono index PATH... --db DB [-j N]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <qelchrono/ArchiveIndex.h>

#include "app/Commands.h"
#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

// The options as typed. 0 `jobs` is handed on as it is, and `wait` is in seconds.
struct IndexOptions {
  std::vector<std::string> paths;
  std::string db;
  unsigned jobs = 0;
  unsigned wait = 30;
};

// Keeps each reported failure to a single line, whatever line breaks its message holds.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Hands the work to ArchiveIndex::Index and looks after the terminal: a progress line on standard
// error, failures as they come, and a summary on standard output.
void RunIndex(const IndexOptions& o) {
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const auto began = std::chrono::steady_clock::now();
  bool progressShown = false;
  // Resets the flag so that the line is erased once; the next progress report sets it again.
  auto clearProgress = [&] {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
  };
  IndexRequest request;
  request.paths = o.paths;
  request.database = o.db;
  request.jobs = o.jobs;
  request.lockWaitSeconds = o.wait;
  // This callback and the next refer to local variables and share `progressShown` without a lock,
  // so they must be called one at a time and not after this function returns.
  request.progress = [&](const IndexProgress& p) {
    if (!terminal || std::chrono::steady_clock::now() - began < std::chrono::seconds(1)) return;
    std::fprintf(stderr, "\rqelchrono: %zu of %zu files", p.done, p.total);
    std::fflush(stderr);
    progressShown = true;
  };
  request.failure = [&](const IndexFailure& failure) {
    // Without this, the message would be written over the progress line and leave its tail behind.
    clearProgress();
    std::fprintf(stderr, "qelchrono: %s\n", OneLine(failure.error).c_str());
  };
  IndexSummary summary;
  try {
    summary = ArchiveIndex::Index(request);
  } catch (const ArchiveIndexError& e) {
    clearProgress();
    throw InputError(e.what());
  }
  clearProgress();
  // Printed before the failure check, so the counts are shown even when the run ends with an
  // error.
  std::printf("%zu added, %zu changed, %zu unchanged, %zu removed, %zu failed\n", summary.added, summary.changed,
              summary.unchanged, summary.removed, summary.failed);
  // Failed entries do not stop the run, but they do decide its exit status. One gives "1 file or
  // folder failed", three give "3 files or folders failed".
  if (summary.failed)
    throw InputError(std::to_string(summary.failed) + (summary.failed == 1 ? " file or folder" : " files or folders") +
                     " failed (recorded in the index with their errors)");
}

}  // namespace

void AddIndexCommand(CLI::App& app) {
  // Owned by the callback as well, because CLI11 writes into the fields after this function
  // returns.
  auto o = std::make_shared<IndexOptions>();
  CLI::App* cmd = app.add_subcommand(
      "index",
      "Keep an index of an archive's markers, tracks, ingredients and collected records in a database: reads the "
      "files that are new or changed (size, modification time, inode), removes those that are gone, and prints "
      "what it did.");
  cmd->add_option("PATH", o->paths, "Files and directories (searched recursively)")->required();
  cmd->add_option("--db", o->db, "The index: a SQLite file (made when missing) or postgresql://...")->required();
  cmd->add_option("-j,--jobs", o->jobs, "Files read at once (default: the number of cores); one writer commits them");
  cmd->add_option("--wait", o->wait, "Seconds to wait for a SQLite index another run is writing (default 30)");
  cmd->callback([o] { RunIndex(*o); });
}

}  // namespace qelchrono::tool
