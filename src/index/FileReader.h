#ifndef QELCHRONO_INDEX_FILEREADER_H
#define QELCHRONO_INDEX_FILEREADER_H

// Reading one archive file into the index's rows.

#include <optional>
#include <string>

#include "index/IndexRows.h"

namespace qelchrono::index {

// The file's stamp (following symbolic links); none when it does not exist.
// Other failures of stat set `error`.
std::optional<FileStamp> StampOf(const std::string& path, std::string* error);

// Reads the file whose stamp was `stamp` before. A file that cannot be read
// or parsed gives its rows with `error` set (and nothing else); a file that
// changed while it was read gives the error "changed while it was read".
// Returns none when the file vanished.
std::optional<FileRows> ReadArchiveFile(const std::string& path, const FileStamp& stamp);

}  // namespace qelchrono::index

#endif
