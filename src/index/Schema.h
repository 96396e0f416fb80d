#ifndef QELCHRONO_INDEX_SCHEMA_H
#define QELCHRONO_INDEX_SCHEMA_H

// The index's tables, for both databases. Statements use $1, $2 ... for
// their parameters (SQLite reads them as named parameters, in order).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <qelchrono/ArchiveIndex.h>

namespace qelchrono::index {

constexpr int kSchemaVersion = 1;

enum class Dialect { kSqlite, kPostgres };

// The statements that create version kSchemaVersion's tables and indexes.
std::vector<std::string> CreateStatements(Dialect dialect);

// The statements that bring an index of `version` to the next version
// (none exist yet; version 1 is the first layout).
std::vector<std::string> MigrationStatements(Dialect dialect, int version);

// "PATH: the index was written by a newer qelchrono ..." for a version
// above kSchemaVersion.
std::string NewerVersionMessage(const std::string& database, int version);

// The search as one SELECT with its parameters as texts (times as
// decimal digits). Columns: path, name, comment, type, start, duration,
// rate numerator, rate denominator, json, csv.
struct SearchParameter {
  std::string text;
  bool integer = false;
};
struct SearchQuery {
  std::string sql;
  std::vector<SearchParameter> parameters;
};
SearchQuery BuildSearchQuery(const SearchRequest& request, Dialect dialect);

// The earlier and the later end of a time and its (signed) duration, the
// later one saturating at the unspecified time (an open end).
std::pair<std::int64_t, std::int64_t> MarkerSpan(std::int64_t start, std::int64_t duration);

// A glob (* ? [...], [!...]) as a POSIX regular expression, anchored.
std::string GlobToRegex(const std::string& glob);

// The columns each table's rows are inserted with, in order.
extern const char* const kFileColumns;
extern const char* const kDocumentColumns;
extern const char* const kTrackColumns;
extern const char* const kMarkerColumns;
extern const char* const kIngredientColumns;
extern const char* const kCollectedColumns;

}  // namespace qelchrono::index

#endif
