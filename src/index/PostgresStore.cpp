// The index in a PostgreSQL database, for an archive many machines index
// at once: each batch of files is one transaction that replaces every row of
// its files (a file's row is locked by its upsert, so two runs that meet the
// same file write it one after the other, never twice); batches take their
// files' locks in path order, so runs never wait on each other in a circle.

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "index/IndexStore.h"
#include "index/RecordText.h"
#include "index/Schema.h"

namespace qelchrono::index {
namespace {

// A key of our own for pg_advisory_xact_lock: the schema is made or
// migrated by one run at a time.
constexpr long long kSchemaLockKey = 0x71656c6368726f6eLL;  // "qelchron"
// Statements are sent in pieces of about this many bytes.
constexpr std::size_t kStatementBytes = 1 << 20;

// The URI without its password, for messages.
std::string DisplayName(const std::string& uri) {
  const std::size_t scheme = uri.find("://");
  const std::size_t at = uri.find('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return uri;
  // The search begins after the three characters of "://", so the scheme's own colon is not taken
  // for the one between user and password. A colon behind the '@' belongs to the host part, and
  // the URI then stays as it is.
  const std::size_t colon = uri.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return uri;
  return uri.substr(0, colon) + uri.substr(at);
}

// libpq ends its messages with a newline and may spread them over several lines. Line breaks
// become spaces and trailing spaces are cut, so "a\nb\n" gives "a b" and fits inside a longer
// message.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Owns one PGresult and clears it exactly once. A move leaves null behind, which PQclear ignores;
// copying is deleted because two owners would clear the same result twice.
class Result {
 public:
  explicit Result(PGresult* result) : m_result(result) {}
  ~Result() { PQclear(m_result); }
  Result(Result&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  PGresult* Raw() const { return m_result; }
  int Rows() const { return PQntuples(m_result); }
  // The length comes from libpq, not from a search for the final zero byte. An SQL NULL reads as
  // an empty text, so a caller who must tell the two apart has to ask for IS NULL in the query.
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column)));
  }
  // Results arrive in text form and are parsed here. NULL becomes 0, which SearchHit's rate fields
  // use for "no rate"; text that is no number makes stoll throw.
  std::int64_t Int(int row, int column) const {
    return PQgetisnull(m_result, row, column) ? 0 : std::stoll(Text(row, column));
  }

 private:
  PGresult* m_result;
};

// A failure of a statement that a new attempt of its transaction may pass.
struct RetryableError : ArchiveIndexError {
  using ArchiveIndexError::ArchiveIndexError;
};

// Holds one connection for its whole life, and every method runs its statements on it. A
// transaction spans several calls of Exec and Query, so two threads must not use one store at the
// same time.
class PostgresStore : public IndexStore {
 public:
  PostgresStore(const std::string& uri, bool write) : m_name(DisplayName(uri)) {
    m_connection = PQconnectdb(uri.c_str());
    if (PQstatus(m_connection) != CONNECTION_OK) {
      // The reason is copied before PQfinish, which frees the connection together with its
      // message.
      const std::string reason = OneLine(PQerrorMessage(m_connection));
      PQfinish(m_connection);
      throw ArchiveIndexError(m_name + ": cannot connect: " + reason);
    }
    // The server's notices (a shutdown's warning, say) are not ours to print.
    PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here before the error goes on.
    try {
      Exec("SET client_min_messages = warning");
      Prepare(write);
    } catch (...) {
      PQfinish(m_connection);
      throw;
    }
  }
  ~PostgresStore() override { PQfinish(m_connection); }

  std::map<std::string, StoredFile> FilesUnder(const std::vector<std::string>& paths) override {
    std::map<std::string, StoredFile> files;
    for (const std::string& root : paths) {
      // A root of "/" becomes an empty base, so that base + "/" is "/" and not "//".
      const std::string base = root == "/" ? "" : root;
      // '0' is the character right after '/' in ASCII, so in byte order the range from base + "/"
      // up to base + "0" holds just the paths below the root. For "/a" it takes "/a/x" but not
      // "/ab" or "/a-b/x". Roots that overlap find the same file twice, and the map keeps one
      // entry.
      const Result result = Query(
          "SELECT path, size, mtime_ns, inode, error IS NOT NULL FROM files WHERE path = $1 OR (path >= $2 AND path < $3)",
          {root, base + "/", base + "0"});
      for (int r = 0; r < result.Rows(); ++r)
        files[result.Text(r, 0)] =
            StoredFile{FileStamp{result.Int(r, 1), result.Int(r, 2), result.Int(r, 3)}, result.Text(r, 4) == "t"};
    }
    return files;
  }

  void Write(std::vector<FileRows>& files) override {
    // Sorts the caller's own vector, so its order is changed on return. The sort stands outside
    // the retried body because a new attempt needs the same order.
    std::sort(files.begin(), files.end(), [](const FileRows& a, const FileRows& b) { return a.path < b.path; });
    Retrying([&] {
      Exec("BEGIN");
      for (const FileRows& file : files) WriteFile(file);
      Exec("COMMIT");
    });
  }

  void Remove(const std::vector<std::string>& given) override {
    std::vector<std::string> paths = given;
    std::sort(paths.begin(), paths.end());
    // The statement text is built inside the body, so a new attempt starts with an empty one. An
    // empty list sends only BEGIN and COMMIT.
    Retrying([&] {
      Exec("BEGIN");
      std::string sql;
      for (std::size_t i = 0; i < paths.size(); ++i) {
        sql += sql.empty() ? "DELETE FROM files WHERE path IN (" : ",";
        sql += Literal(paths[i]);
        // A piece is sent once it passes the limit or the last path is in. Clearing the text makes
        // the next path open a new DELETE, and all pieces belong to the same transaction.
        if (sql.size() > kStatementBytes || i + 1 == paths.size()) {
          Exec(sql + ")");
          sql.clear();
        }
      }
      Exec("COMMIT");
    });
  }

  std::vector<SearchHit> Search(const SearchRequest& request) override {
    const SearchQuery query = BuildSearchQuery(request, Dialect::kPostgres);
    std::vector<std::string> parameters;
    // Every parameter goes as text, whatever its kind, since Query hands libpq strings and leaves
    // the types to the server.
    for (const SearchParameter& p : query.parameters) parameters.push_back(p.text);
    const Result result = Query(query.sql, parameters);
    std::vector<SearchHit> hits;
    hits.reserve(static_cast<std::size_t>(result.Rows()));
    for (int r = 0; r < result.Rows(); ++r) {
      SearchHit hit;
      // The columns are read by position, so this list must keep the order of the SELECT that
      // BuildSearchQuery makes.
      hit.file = result.Text(r, 0);
      hit.name = result.Text(r, 1);
      hit.comment = result.Text(r, 2);
      hit.type = result.Text(r, 3);
      hit.start = result.Int(r, 4);
      hit.duration = result.Int(r, 5);
      hit.rateNumerator = result.Int(r, 6);
      hit.rateDenominator = result.Int(r, 7);
      // The stored record has no "file" member; it is added here from the path, as it is for the
      // CSV form below.
      hit.json = WithFileJSON(hit.file, result.Text(r, 8));
      hit.csv = WithFileCSV(hit.file, result.Text(r, 9));
      hits.push_back(std::move(hit));
    }
    return hits;
  }

 private:
  // Runs a transaction again (after a pause) when the server broke it off
  // for a deadlock or a serialization conflict.
  template <class Body>
  void Retrying(const Body& body) {
    // Up to five attempts, with pauses of 50, 100, 200 and 400 ms between them. The body runs from
    // its BEGIN each time, so it must not rely on anything a broken attempt left in its variables.
    for (int attempt = 0;; ++attempt) {
      try {
        body();
        return;
      } catch (const RetryableError&) {
        // The rollback comes before the pause, so the locks are free while this run sleeps and the
        // other transaction can finish.
        PQclear(PQexec(m_connection, "ROLLBACK"));
        if (attempt == 4) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
      } catch (...) {
        // Any other failure also has to close the transaction, or the next BEGIN on this
        // connection would meet one still open. On a broken connection there is nothing left to
        // roll back.
        if (PQstatus(m_connection) == CONNECTION_OK) PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
      }
    }
  }

  // Turns a failed statement into an exception, and the type decides what Retrying does:
  // RetryableError starts a new attempt, a plain ArchiveIndexError ends the operation. The result
  // stays the caller's and is cleared as the exception passes through it.
  [[noreturn]] void Fail(PGresult* result, const char* what) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // A lost server shows as a broken connection, as an error without a
    // state of the server's (libpq's own), of class 08 (connection) or a
    // shutdown's 57P0x.
    const std::string code = state ? state : "";
    // This test must come first: the later ones presume a server that answered. An empty code
    // covers a null result and errors that libpq raised itself.
    if (PQstatus(m_connection) != CONNECTION_OK || code.empty() || code.rfind("08", 0) == 0 ||
        code.rfind("57P0", 0) == 0)
      throw ArchiveIndexError(m_name + ": the connection to the server was lost (" +
                              OneLine(PQerrorMessage(m_connection)) +
                              "); what was committed is kept: run the index again to finish it");
    const std::string reason = OneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection));
    // PostgreSQL's codes for a detected deadlock and a serialization failure. In both cases the
    // same transaction can succeed when it is run again.
    if (state && (std::string(state) == "40P01" || std::string(state) == "40001"))
      throw RetryableError(m_name + ": " + what + ": " + reason);
    if (state && std::string(state) == "25006")
      throw ArchiveIndexError(m_name + ": the database is read-only: " + reason);
    throw ArchiveIndexError(m_name + ": " + what + ": " + reason);
  }

  void Exec(const std::string& sql) {
    Result result(PQexec(m_connection, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.Raw());
    // Both outcomes are accepted because some statements sent through here return rows, such as
    // the SELECT that takes the advisory lock.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.Raw(), "cannot write");
  }

  // Sends the parameters apart from the SQL, so they need no quoting. Statements whose rows are
  // needed go through here, including the upsert of WriteFile, which returns an id.
  Result Query(const std::string& sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    // Only pointers are kept, so the parameters must outlive the call below.
    for (const std::string& p : parameters) values.push_back(p.c_str());
    Result result(PQexecParams(m_connection, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.Raw());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.Raw(), "cannot read");
    return result;
  }

  // Makes a quoted SQL literal by the rules of this connection's encoding and settings, which is
  // why it needs a live connection.
  std::string Literal(const std::string& text) {
    // Room for the worst case: each byte doubled, the zero byte libpq appends, and the two quotes.
    // "it's" has 4 bytes, so 11 are reserved; the escaped text takes 5 and the finished literal 7.
    std::string out(text.size() * 2 + 3, '\0');
    int error = 0;
    out[0] = '\'';
    const std::size_t n = PQescapeStringConn(m_connection, &out[1], text.data(), text.size(), &error);
    if (error) throw ArchiveIndexError(m_name + ": a text cannot be written: " + OneLine(PQerrorMessage(m_connection)));
    out.resize(n + 1);
    return out + '\'';
  }
  static std::string Number(std::int64_t value) { return std::to_string(value); }
  // An absent value becomes the bare word NULL, without quotes, so a track that states no rate is
  // stored as null and not as 0.
  static std::string Number(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : "NULL"; }

  // Rows of one table, sent in pieces.
  class Inserter {
   public:
    Inserter(PostgresStore& store, const char* table, const char* columns)
        : m_store(store), m_head(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES ") {}
    // The values must already be SQL text, made by Literal or Number, and stand in the order of
    // the column list; they are joined as they are. The size is tested after the row is added, so
    // a piece may pass the limit by one row.
    void Row(const std::vector<std::string>& values) {
      m_sql += m_sql.empty() ? m_head : ",";
      m_sql += '(';
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) m_sql += ',';
        m_sql += values[i];
      }
      m_sql += ')';
      if (m_sql.size() > kStatementBytes) Flush();
    }
    // Has to be called after the last row: there is no destructor that sends what remains. Without
    // rows nothing is sent.
    void Flush() {
      if (!m_sql.empty()) m_store.Exec(m_sql);
      m_sql.clear();
    }

   private:
    PostgresStore& m_store;
    std::string m_head, m_sql;
  };

  // Replaces one file's rows and must run inside the caller's transaction, or readers could see
  // the file between its old and new rows.
  void WriteFile(const FileRows& file) {
    // The conflict branch updates instead of doing nothing, so RETURNING gives the id for a known
    // path as well as a new one. An empty error is written as NULL, which FilesUnder reads back as
    // "not failed".
    const std::string upsert =
        std::string("INSERT INTO files (") + kFileColumns + ") VALUES (" + Literal(file.path) + "," +
        Number(file.stamp.size) + "," + Number(file.stamp.mtimeNs) + "," + Number(file.stamp.inode) + "," +
        Literal(file.format) + "," + (file.error.empty() ? "NULL" : Literal(file.error)) +
        ") ON CONFLICT (path) DO UPDATE SET size = EXCLUDED.size, mtime_ns = EXCLUDED.mtime_ns, inode = "
        "EXCLUDED.inode, format = EXCLUDED.format, error = EXCLUDED.error RETURNING id";
    const Result result = Query(upsert, {});
    const std::string id = result.Text(0, 0);
    // The old rows go first. Their number may differ from the new ones, so overwriting by position
    // could leave stale rows at the end.
    for (const char* table : {"documents", "tracks", "markers", "ingredients", "collected"})
      Exec(std::string("DELETE FROM ") + table + " WHERE file_id = " + id);
    Inserter documents(*this, "documents", kDocumentColumns);
    for (const DocumentRow& d : file.documents)
      documents.Row({id, Number(d.position), Literal(d.instanceID), Literal(d.title), Literal(d.pantryPath)});
    documents.Flush();
    Inserter tracks(*this, "tracks", kTrackColumns);
    for (const TrackRow& t : file.tracks)
      tracks.Row({id, Number(t.document), Number(t.position), Literal(t.name), Literal(t.type), Number(t.rateNumerator),
                  Number(t.rateDenominator), Number(t.markerCount)});
    tracks.Flush();
    Inserter markers(*this, "markers", kMarkerColumns);
    for (const MarkerRow& m : file.markers) {
      // The span is stored beside the raw start and duration, from the same function HitTimeline
      // uses, so both agree on where a marker ends.
      const auto [spanStart, spanEnd] = MarkerSpan(m.startTime, m.duration);
      markers.Row({id, Number(m.position), Number(m.track), Literal(m.markerID), Literal(m.name), Literal(m.comment),
                   Literal(m.type), Number(m.startTime), Number(m.duration), Number(spanStart), Number(spanEnd),
                   Literal(m.location), Literal(m.target), Literal(m.cuePointType), Literal(m.speaker),
                   Literal(m.probability), Literal(m.cuePoints), Literal(m.trackName), Literal(m.trackType),
                   Literal(m.trackRate), Number(m.rateNumerator), Number(m.rateDenominator), Literal(m.json),
                   Literal(m.csv)});
    }
    markers.Flush();
    Inserter ingredients(*this, "ingredients", kIngredientColumns);
    for (const IngredientRow& g : file.ingredients)
      ingredients.Row({id, Number(g.position), Literal(g.instanceID), Literal(g.parentInstanceID), Literal(g.fromPart),
                       Literal(g.toPart), Literal(g.partMapping), Literal(g.filePath), Number(g.fromStart),
                       Number(g.fromDuration), Number(g.toStart), Number(g.toDuration), g.masked ? "TRUE" : "FALSE"});
    ingredients.Flush();
    Inserter collected(*this, "collected", kCollectedColumns);
    for (const CollectedRow& c : file.collected) {
      const auto [spanStart, spanEnd] = MarkerSpan(c.clippedStart, c.clippedDuration);
      collected.Row({id, Number(c.position), Literal(c.form), Literal(c.name), Literal(c.comment), Literal(c.markerType),
                     Literal(c.containingInstanceID), Number(c.clippedStart), Number(c.clippedDuration),
                     Number(spanStart), Number(spanEnd), Number(c.rateNumerator), Number(c.rateDenominator),
                     Literal(c.json), Literal(c.csv)});
    }
    collected.Flush();
  }

  // Gives 0 when the meta table does not exist, which Prepare takes as "no index yet". A table
  // without a version row is an error, so that a foreign or damaged database is not built over.
  int StoredVersion() {
    const Result table = Query("SELECT to_regclass('qelchrono_meta') IS NOT NULL", {});
    if (table.Text(0, 0) != "t") return 0;
    const Result version = Query("SELECT value FROM qelchrono_meta WHERE key = 'schema_version'", {});
    if (version.Rows() == 0) throw ArchiveIndexError(m_name + ": not a qelchrono index (no schema version)");
    return std::stoi(version.Text(0, 0));
  }

  void Prepare(bool write) {
    int version = StoredVersion();
    if (version > kSchemaVersion) throw ArchiveIndexError(NewerVersionMessage(m_name, version));
    // A reader changes nothing: it accepts exactly the current version and names the reason for
    // any other.
    if (!write) {
      if (version == 0) throw ArchiveIndexError(m_name + ": no qelchrono index in this database");
      if (version < kSchemaVersion)
        throw ArchiveIndexError(m_name + ": the index has an older layout (version " + std::to_string(version) +
                                "): run 'qelchrono index' on it once to bring it up to date");
      return;
    }
    // The common case leaves without a transaction or the advisory lock.
    if (version == kSchemaVersion) return;
    Retrying([&] {
      Exec("BEGIN");
      Exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")");
      // The first reading was made without the lock and may be out of date. Reading again also
      // resets the variable for a new attempt, since the loop below counts it up.
      version = StoredVersion();  // another run may have made it meanwhile
      if (version > kSchemaVersion) throw ArchiveIndexError(NewerVersionMessage(m_name, version));
      if (version == 0) {
        for (const std::string& sql : CreateStatements(Dialect::kPostgres)) Exec(sql);
      } else {
        // Each step lifts the layout by one version: from 1 to 3 the statements for 1 run, then
        // those for 2. If another run has already finished the work, the loop does nothing.
        for (; version < kSchemaVersion; ++version)
          for (const std::string& sql : MigrationStatements(Dialect::kPostgres, version)) Exec(sql);
      }
      // The version is written in the same transaction as the layout, so a failure part way leaves
      // both as they were.
      Exec("INSERT INTO qelchrono_meta (key, value) VALUES ('schema_version', '" + std::to_string(kSchemaVersion) +
           "') ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value");
      Exec("COMMIT");
    });
  }

  std::string m_name;
  PGconn* m_connection = nullptr;
};

}  // namespace

bool IsPostgresURI(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// The constructor connects and checks or prepares the schema, so the caller gets a store ready for
// use or an exception.
std::unique_ptr<IndexStore> OpenPostgresStore(const std::string& uri, bool write) {
  return std::make_unique<PostgresStore>(uri, write);
}

}  // namespace qelchrono::index
