#ifndef QELCHRONO_PYTHON_INDEXBINDINGS_H
#define QELCHRONO_PYTHON_INDEXBINDINGS_H

// The archive index: _core.index_archive, _core.search_archive,
// _core.archive_files and _core.ArchiveIndexError.

#include <pybind11/pybind11.h>

namespace qelchrono::python {

void BindIndex(pybind11::module_& module);

}  // namespace qelchrono::python

#endif
