// The index in a SQLite file: WAL journal (readers see the last committed
// batch while a run writes). The writer replaces a file's rows itself
// (the child tables by file_id, then the file), so that SQLite's foreign key
// checks, off by default, cost nothing per row; the tables still declare
// them, for a user who turns them on.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "index/IndexStore.h"
#include "index/RecordText.h"
#include "index/Schema.h"

namespace qelchrono::index {
namespace {

// Owns one prepared statement and finalizes it when it goes; it cannot be copied, since two owners
// would finalize the same handle. Bind returns the statement so that a row's values can be chained
// up to Run.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql, const std::string& name) : m_db(db), m_name(name) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
      Fail("cannot prepare a statement");
  }
  ~Statement() { sqlite3_finalize(m_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text is not copied: it must outlive the statement's next Run or Step.
  Statement& Bind(int i, const std::string& text) {
    Check(sqlite3_bind_text(m_statement, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
    return *this;
  }
  Statement& Bind(int i, std::int64_t value) {
    Check(sqlite3_bind_int64(m_statement, i, value));
    return *this;
  }
  Statement& BindNull(int i) {
    Check(sqlite3_bind_null(m_statement, i));
    return *this;
  }
  Statement& Bind(int i, const std::optional<std::int64_t>& value) { return value ? Bind(i, *value) : BindNull(i); }
  // True while there is a row.
  bool Step() {
    const int status = sqlite3_step(m_statement);
    if (status == SQLITE_ROW) return true;
    if (status != SQLITE_DONE) Fail("cannot write");
    return false;
  }
  // For statements that return no row: one step carries them out. The reset lets the next Bind
  // work, as SQLite refuses to bind to a statement that has been stepped and not reset.
  void Run() {
    Step();
    sqlite3_reset(m_statement);
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
  bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
  // NULL comes back as an empty string. The length is asked for after the text, since fetching the
  // text may convert the value; with it a NUL inside the text is kept.
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
  }
  sqlite3_stmt* Raw() const { return m_statement; }

  [[noreturn]] void Fail(const char* what) const;

 private:
  void Check(int status) {
    if (status != SQLITE_OK) Fail("cannot bind a value");
  }
  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
  const std::string& m_name;
};

// Reads the error from the connection, so it must be called before the next SQLite call on it
// replaces the code and the message. The result reads like NAME: cannot write: the database is
// read-only.
std::string Reason(sqlite3* db, const std::string& name, const char* what) {
  const int code = sqlite3_errcode(db);
  std::string reason = sqlite3_errmsg(db);
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    reason = "the database is locked by another process (try again when it is done, or wait longer with --wait)";
  else if (code == SQLITE_READONLY)
    reason = "the database is read-only";
  return name + ": " + what + ": " + reason;
}

void Statement::Fail(const char* what) const { throw ArchiveIndexError(Reason(m_db, m_name, what)); }

// One connection and its prepared statements. A writer fills m_statements once in Prepare; a
// reader leaves it empty, as FilesUnder and Search prepare their own, while Write and Remove index
// into it and so need a store opened with write.
class SqliteStore : public IndexStore {
 public:
  SqliteStore(const std::string& path, bool write, unsigned lockWaitSeconds) : m_name(path) {
    std::error_code error;
    if (!write && !std::filesystem::exists(path, error))
      throw ArchiveIndexError(path + ": no index here (make one with 'qelchrono index ... --db " + path + "')");
    // With NOMUTEX SQLite does no locking around the connection, so one store must not be used by
    // two threads at once.
    const int flags = (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
      const std::string message = Reason(m_db, m_name, "cannot open");
      sqlite3_close(m_db);
      m_db = nullptr;
      throw ArchiveIndexError(message);
    }
    try {
      // Set before Prepare, whose first statements may already meet a lock. The cap of 86400
      // seconds gives 86400000 milliseconds, which fits an int; an uncapped 3000000 seconds would
      // not.
      sqlite3_busy_timeout(m_db, static_cast<int>(std::min(lockWaitSeconds, 86400u) * 1000));
      // SQLite opens a write-protected file read-only instead of failing, so a successful open
      // does not show that it can be written.
      if (write && sqlite3_db_readonly(m_db, "main") == 1)
        throw ArchiveIndexError(path + ": the database is read-only (the file or its folder cannot be written)");
      Prepare(write);
    } catch (...) {
      // The destructor does not run for a constructor that throws, so the cleanup is repeated
      // here. Statements go first: sqlite3_close refuses a connection that still has unfinalized
      // ones and would leave it open.
      m_statements.clear();
      sqlite3_close(m_db);
      throw;
    }
  }
  ~SqliteStore() override {
    m_statements.clear();
    if (m_db) sqlite3_close(m_db);
  }

  // Collects what the index holds for the paths themselves and for what lies below them; a file
  // found through two overlapping roots has one entry. A root other than / must come without a
  // trailing slash, since one is added.
  std::map<std::string, StoredFile> FilesUnder(const std::vector<std::string>& paths) override {
    std::map<std::string, StoredFile> files;
    Statement select(m_db, "SELECT path, size, mtime_ns, inode, error IS NOT NULL FROM files WHERE path = $1 OR "
                           "(path >= $2 AND path < $3)", m_name);
    for (const std::string& root : paths) {
      // Below root: the paths from "root/" up to (not including) "root0".
      const std::string base = root == "/" ? "" : root;
      // '0' is the character right after '/', so for /a the range from /a/ to /a0 takes in /a/x
      // but not /ab or /a.txt. For / the base is empty and the range runs from / to 0.
      const std::string from = base + "/", to = base + "0";
      select.Bind(1, root).Bind(2, from).Bind(3, to);
      while (select.Step())
        files[select.Text(0)] = StoredFile{FileStamp{select.Int(1), select.Int(2), select.Int(3)}, select.Int(4) != 0};
      sqlite3_reset(select.Raw());
    }
    return files;
  }

  // The batch is one transaction: when something throws midway, the guard rolls back and the index
  // keeps the files' former rows.
  void Write(std::vector<FileRows>& files) override {
    Transaction transaction(*this);
    for (const FileRows& file : files) {
      RemoveFile(file.path);
      Statement& insertFile = *m_statements[1];
      insertFile.Bind(1, file.path).Bind(2, file.stamp.size).Bind(3, file.stamp.mtimeNs).Bind(4, file.stamp.inode);
      insertFile.Bind(5, file.format);
      // FilesUnder reports a file as failed when error is not NULL, so an empty text must not be
      // stored here.
      if (file.error.empty()) insertFile.BindNull(6);
      else insertFile.Bind(6, file.error);
      insertFile.Run();
      // Read before the child rows go in, as their inserts change the last rowid.
      const std::int64_t id = sqlite3_last_insert_rowid(m_db);
      for (const DocumentRow& d : file.documents)
        m_statements[2]->Bind(1, id).Bind(2, d.position).Bind(3, d.instanceID).Bind(4, d.title).Bind(5, d.pantryPath).Run();
      for (const TrackRow& t : file.tracks)
        m_statements[3]->Bind(1, id).Bind(2, t.document).Bind(3, t.position).Bind(4, t.name).Bind(5, t.type)
            .Bind(6, t.rateNumerator).Bind(7, t.rateDenominator).Bind(8, t.markerCount).Run();
      for (const MarkerRow& m : file.markers) {
        Statement& s = *m_statements[4];
        // The span puts the two ends in order: a start of 100 with a duration of -30 gives 70 and
        // 100. The signed pair is stored as it came beside it.
        const auto [spanStart, spanEnd] = MarkerSpan(m.startTime, m.duration);
        s.Bind(1, id).Bind(2, m.position).Bind(3, m.track).Bind(4, m.markerID).Bind(5, m.name).Bind(6, m.comment)
            .Bind(7, m.type).Bind(8, m.startTime).Bind(9, m.duration).Bind(10, spanStart).Bind(11, spanEnd)
            .Bind(12, m.location).Bind(13, m.target).Bind(14, m.cuePointType).Bind(15, m.speaker)
            .Bind(16, m.probability).Bind(17, m.cuePoints).Bind(18, m.trackName).Bind(19, m.trackType)
            .Bind(20, m.trackRate).Bind(21, m.rateNumerator).Bind(22, m.rateDenominator).Bind(23, m.json)
            .Bind(24, m.csv).Run();
      }
      for (const IngredientRow& g : file.ingredients)
        m_statements[5]->Bind(1, id).Bind(2, g.position).Bind(3, g.instanceID).Bind(4, g.parentInstanceID)
            .Bind(5, g.fromPart).Bind(6, g.toPart).Bind(7, g.partMapping).Bind(8, g.filePath).Bind(9, g.fromStart)
            .Bind(10, g.fromDuration).Bind(11, g.toStart).Bind(12, g.toDuration)
            .Bind(13, std::int64_t{g.masked ? 1 : 0}).Run();
      for (const CollectedRow& c : file.collected) {
        const auto [spanStart, spanEnd] = MarkerSpan(c.clippedStart, c.clippedDuration);
        m_statements[6]->Bind(1, id).Bind(2, c.position).Bind(3, c.form).Bind(4, c.name).Bind(5, c.comment)
            .Bind(6, c.markerType).Bind(7, c.containingInstanceID).Bind(8, c.clippedStart).Bind(9, c.clippedDuration)
            .Bind(10, spanStart).Bind(11, spanEnd).Bind(12, c.rateNumerator).Bind(13, c.rateDenominator)
            .Bind(14, c.json).Bind(15, c.csv).Run();
      }
    }
    transaction.Commit();
  }

  void Remove(const std::vector<std::string>& paths) override {
    Transaction transaction(*this);
    for (const std::string& path : paths) RemoveFile(path);
    transaction.Commit();
  }

  std::vector<SearchHit> Search(const SearchRequest& request) override {
    const SearchQuery query = BuildSearchQuery(request, Dialect::kSqlite);
    Statement select(m_db, query.sql, m_name);
    for (std::size_t i = 0; i < query.parameters.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      // SQLite numbers named parameters by their first appearance in the text, so $2 gets index 1
      // when it comes before $1; hence the lookup by name. A name that is not in the statement
      // gives 0, and binding to it throws.
      const int at = sqlite3_bind_parameter_index(select.Raw(), name.c_str());
      // Times are bound as integers, so that they compare as numbers.
      const SearchParameter& parameter = query.parameters[i];
      if (parameter.integer) select.Bind(at, static_cast<std::int64_t>(std::stoll(parameter.text)));
      else select.Bind(at, parameter.text);
    }
    std::vector<SearchHit> hits;
    while (select.Step()) {
      SearchHit hit;
      hit.file = select.Text(0);
      hit.name = select.Text(1);
      hit.comment = select.Text(2);
      hit.type = select.Text(3);
      hit.start = select.Int(4);
      hit.duration = select.Int(5);
      hit.rateNumerator = select.Int(6);
      hit.rateDenominator = select.Int(7);
      hit.json = WithFileJSON(hit.file, select.Text(8));
      hit.csv = WithFileCSV(hit.file, select.Text(9));
      hits.push_back(std::move(hit));
    }
    return hits;
  }

 private:
  class Transaction {
   public:
    // IMMEDIATE takes the write lock at the start, waiting as long as the busy timeout allows, so
    // that a competing writer is met before any work is done.
    explicit Transaction(SqliteStore& store) : m_store(store) { m_store.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (!m_done) sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
      m_store.Exec("COMMIT");
      m_done = true;
    }

   private:
    SqliteStore& m_store;
    bool m_done = false;
  };

  // Deletes a file's rows and the file, when the index holds it.
  void RemoveFile(const std::string& path) {
    Statement& find = *m_statements[0];
    find.Bind(1, path);
    const bool found = find.Step();
    const std::int64_t id = found ? find.Int(0) : 0;
    sqlite3_reset(find.Raw());
    if (!found) return;
    // Child rows go before the files row, the order that foreign key checks need when a user turns
    // them on.
    for (std::size_t i = 7; i < m_statements.size(); ++i) m_statements[i]->Bind(1, id).Run();
  }

  void Exec(const std::string& sql) {
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw ArchiveIndexError(Reason(m_db, m_name, "cannot write"));
  }

  // The layout version, 0 for an empty database; refuses what is not an index.
  int StoredVersion() {
    Statement tables(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", m_name);
    if (!tables.Step()) return 0;
    if (tables.Int(0) == 0) return 0;
    Statement meta(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'qelchrono_meta'", m_name);
    if (!meta.Step() || meta.Int(0) == 0)
      throw ArchiveIndexError(m_name + ": not a qelchrono index (a SQLite database with other tables); it is left as it is");
    Statement version(m_db, "SELECT value FROM qelchrono_meta WHERE key = 'schema_version'", m_name);
    if (!version.Step()) throw ArchiveIndexError(m_name + ": not a qelchrono index (no schema version)");
    return std::stoi(version.Text(0));
  }

  void Prepare(bool write) {
    const int version = StoredVersion();
    if (version > kSchemaVersion) throw ArchiveIndexError(NewerVersionMessage(m_name, version));
    if (!write) {
      if (version == 0) throw ArchiveIndexError(m_name + ": not a qelchrono index (empty database)");
      if (version < kSchemaVersion)
        throw ArchiveIndexError(m_name + ": the index has an older layout (version " + std::to_string(version) +
                                "): run 'qelchrono index' on it once to bring it up to date");
      return;
    }
    // SQLite cannot switch to WAL inside a transaction, so this stands before the one below.
    Exec("PRAGMA journal_mode = WAL");
    Exec("PRAGMA synchronous = NORMAL");
    // The indexes of a large archive's tables stay in memory while a run writes.
    Exec("PRAGMA cache_size = -65536");
    if (version < kSchemaVersion) {
      Transaction transaction(*this);
      // Read again inside the lock: another run may have made it meanwhile.
      int current = StoredVersion();
      if (current > kSchemaVersion) throw ArchiveIndexError(NewerVersionMessage(m_name, current));
      if (current == 0) {
        for (const std::string& sql : CreateStatements(Dialect::kSqlite)) Exec(sql);
      } else {
        // Each turn raises the layout by one version: from 1 to 3 it would run the statements for
        // 1, then those for 2.
        for (; current < kSchemaVersion; ++current)
          for (const std::string& sql : MigrationStatements(Dialect::kSqlite, current)) Exec(sql);
      }
      // Written in the same transaction as the tables, so a stored version stands for a complete
      // layout.
      Exec("INSERT OR REPLACE INTO qelchrono_meta (key, value) VALUES ('schema_version', '" +
           std::to_string(kSchemaVersion) + "')");
      transaction.Commit();
    }
    auto insert = [&](const char* table, const char* columns) {
      std::string sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (";
      const std::string list = columns;
      // One placeholder for each column, counted by the commas: a,b,c has 2 and gives ?,?,?. The
      // Bind numbers in Write follow the order of these column lists.
      const std::size_t count = static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1;
      for (std::size_t i = 0; i < count; ++i) sql += i ? ",?" : "?";
      m_statements.push_back(std::make_unique<Statement>(m_db, sql + ")", m_name));
    };
    // The order of these pushes is what Write and RemoveFile index by: 0 finds a file, 1 to 6
    // insert. They come after the tables are made, as SQLite cannot prepare a statement on a
    // missing table.
    m_statements.push_back(std::make_unique<Statement>(m_db, "SELECT id FROM files WHERE path = ?", m_name));
    insert("files", kFileColumns);
    insert("documents", kDocumentColumns);
    insert("tracks", kTrackColumns);
    insert("markers", kMarkerColumns);
    insert("ingredients", kIngredientColumns);
    insert("collected", kCollectedColumns);
    // m_statements[7...]: a file's rows by its id, the file last.
    for (const char* table : {"documents", "tracks", "markers", "ingredients", "collected", "files"})
      m_statements.push_back(std::make_unique<Statement>(
          m_db, std::string("DELETE FROM ") + table + (std::string(table) == "files" ? " WHERE id = ?" : " WHERE file_id = ?"),
          m_name));
  }

  std::string m_name;
  sqlite3* m_db = nullptr;
  std::vector<std::unique_ptr<Statement>> m_statements;
};

}  // namespace

std::unique_ptr<IndexStore> OpenSqliteStore(const std::string& path, bool write, unsigned lockWaitSeconds) {
  return std::make_unique<SqliteStore>(path, write, lockWaitSeconds);
}

}  // namespace qelchrono::index
