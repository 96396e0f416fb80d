#ifndef QELCHRONO_ARCHIVEINDEX_H
#define QELCHRONO_ARCHIVEINDEX_H

// An index of an archive's time-based metadata in a database: every file
// found below the given paths (sidecars and media files, as the tool's
// directory search picks them), its documents, tracks, markers, ingredients
// and the records the collector gives for it on its top time line.
//
// The database is a SQLite file (any path) or a PostgreSQL server
// ("postgresql://..." or "postgres://..."); both hold the same tables (the
// README lists them). An index run reads only the files that are new, whose
// size, modification time or inode changed, or that failed before; it
// removes the rows of files that are gone. Readers run on `jobs` threads and
// hand their rows to one writer, which commits them in batches: a run that
// is killed leaves every file either as it was or fully replaced, and the
// next run finishes the work. A file that cannot be read is recorded with
// its error and the run goes on.
//
// Errors of the database or of the arguments (a newer index, a read-only or
// locked database, a lost server, a missing path) raise ArchiveIndexError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qelchrono/ArchiveIndexError.h>
#include <qelchrono/Export.h>

namespace qelchrono {

struct IndexProgress {
  std::size_t done = 0;   // files looked at (unchanged, read or failed)
  std::size_t total = 0;  // files found
};

struct IndexFailure {
  std::string path;
  std::string error;  // one line, naming the file
};

struct IndexRequest {
  // Files and directories (searched recursively; hidden entries and
  // symbolic links to directories are passed over).
  std::vector<std::string> paths;
  // A SQLite file (created when missing) or a postgresql:// URI.
  std::string database;
  // Reader threads; 0: one per core.
  unsigned jobs = 0;
  // How long a SQLite index locked by another run is waited for.
  unsigned lockWaitSeconds = 30;
  // Called on the writer's thread now and then, and once at the end.
  std::function<void(const IndexProgress&)> progress;
  // Called on the writer's thread for each file or directory that failed.
  std::function<void(const IndexFailure&)> failure;
};

struct IndexSummary {
  std::size_t added = 0;
  std::size_t changed = 0;
  std::size_t unchanged = 0;
  std::size_t removed = 0;
  std::size_t failed = 0;  // files recorded with an error, and directories that could not be read
  std::vector<IndexFailure> failures;
};

struct SearchRequest {
  std::string database;
  std::optional<std::string> type;  // the marker's type (collected: markerType), exactly
  std::optional<std::string> name;  // a glob (* ? [...]) over the marker's name
  std::optional<std::string> file;  // a glob over the file's path as stored (absolute)
  // A window in ticks: the hits that overlap [start, start + duration); a
  // marker without a duration is a point. No duration: to the end.
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> duration;
  // The collected records (collect's records) instead of the tracks' markers.
  bool collected = false;
};

// One hit, in the order of the search: by file path, then in the order the
// file lists its markers (`markers`) or records (`collect`).
struct SearchHit {
  std::string file;
  std::string name;
  std::string comment;
  std::string type;
  std::int64_t start = 0;     // startTime; collected: clippedStart
  std::int64_t duration = 0;  // duration; collected: clippedDuration
  std::int64_t rateNumerator = 0;  // the track's rate (collected: the start rate); 0 when none
  std::int64_t rateDenominator = 0;
  // The record with a "file" key first: the json line (without its line
  // break) and the csv row of `markers` or `collect` over many files.
  std::string json;
  std::string csv;
};

class QELCHRONO_API ArchiveIndex {
 public:
  // The layout version the tables carry; an older index is migrated, a
  // newer one refused.
  static int SchemaVersion();

  static IndexSummary Index(const IndexRequest& request);
  static std::vector<SearchHit> Search(const SearchRequest& request);

  // The files an index run over `paths` looks at, in its order (directories
  // searched as Index does; paths made absolute). Unreadable directories
  // are listed in `failures` when given.
  static std::vector<std::string> ArchiveFiles(const std::vector<std::string>& paths,
                                               std::vector<IndexFailure>* failures = nullptr);

  // True for the file names a directory search picks up (index, and the
  // tool's commands over directories): .xmp sidecars, the media containers
  // qelmedia reads, and the formats whose packet is found by a scan.
  static bool IsArchiveFileName(const std::string& path);

  // The csv header line of the hits (with "file" first, no line break).
  static std::string CsvHeader(bool collected);

  // The hits as an OpenTimelineIO JSON timeline: one clip per file, one
  // after the other, each as long as its last hit ends, its hits as the
  // clip's markers.
  static std::string OTIOTimeline(const std::vector<SearchHit>& hits, const std::string& name);
};

}  // namespace qelchrono

#endif
