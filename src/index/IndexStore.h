#ifndef QELCHRONO_INDEX_INDEXSTORE_H
#define QELCHRONO_INDEX_INDEXSTORE_H

// The database behind the index: SQLite or PostgreSQL, one schema.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qelchrono/ArchiveIndex.h>

#include "index/IndexRows.h"

namespace qelchrono::index {

class IndexStore {
 public:
  virtual ~IndexStore() = default;
  // The files the index holds whose path is one of `paths` or lies below
  // one of them (a path followed by "/").
  virtual std::map<std::string, StoredFile> FilesUnder(const std::vector<std::string>& paths) = 0;
  // Replaces each file's rows, all in one transaction.
  virtual void Write(std::vector<FileRows>& files) = 0;
  // Deletes the files and their rows, in one transaction.
  virtual void Remove(const std::vector<std::string>& paths) = 0;
  virtual std::vector<SearchHit> Search(const SearchRequest& request) = 0;
};

// True for "postgresql://..." and "postgres://...".
bool IsPostgresURI(const std::string& database);

// Opens (for writing: creates or migrates) the index. ArchiveIndexError
// for a database that cannot be opened, is not an index or is newer.
// `lockWaitSeconds`: how long a SQLite file another run writes is waited for.
std::unique_ptr<IndexStore> OpenSqliteStore(const std::string& path, bool write, unsigned lockWaitSeconds);
std::unique_ptr<IndexStore> OpenPostgresStore(const std::string& uri, bool write);
inline std::unique_ptr<IndexStore> OpenStore(const std::string& database, bool write, unsigned lockWaitSeconds = 30) {
  return IsPostgresURI(database) ? OpenPostgresStore(database, write)
                                 : OpenSqliteStore(database, write, lockWaitSeconds);
}

}  // namespace qelchrono::index

#endif
