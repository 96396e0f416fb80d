#ifndef QELCHRONO_ARCHIVEINDEXERROR_H
#define QELCHRONO_ARCHIVEINDEXERROR_H

// What the archive index raises for its database and its arguments: one
// line naming the database or path and the reason.

#include <stdexcept>

#include <qelchrono/Export.h>

namespace qelchrono {

class QELCHRONO_API ArchiveIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qelchrono

#endif
