/*
 * Gives Python the archive index as plain functions. index_archive and search_archive copy their
 * arguments into a request struct, run the index with the interpreter lock released, and turn the
 * C++ result into a dict or a list of strings once the lock is held again. No state is kept here
 * between calls: the database path comes in with the call. An ArchiveIndexError thrown below
 * reaches Python under the same name, as a RuntimeError subclass.
 */
#include "IndexBindings.h"

#include <pybind11/stl.h>

#include <qelchrono/ArchiveIndex.h>
#include <qelchrono/CollectedRecordJSON.h>

namespace py = pybind11;

namespace qelchrono::python {

void BindIndex(py::module_& module) {
  py::register_exception<ArchiveIndexError>(module, "ArchiveIndexError", PyExc_RuntimeError);
  module.def(
      "index_archive",
      [](const std::vector<std::string>& paths, const std::string& db, unsigned jobs) {
        IndexRequest request;
        request.paths = paths;
        request.database = db;
        request.jobs = jobs;
        IndexSummary summary;
        {
          // The inner block ends the release before the list and dict below are built, since
          // Python objects may not be touched without the lock.
          py::gil_scoped_release release;
          summary = ArchiveIndex::Index(request);
        }
        py::list failures;
        for (const IndexFailure& failure : summary.failures) failures.append(py::make_tuple(failure.path, failure.error));
        py::dict result;
        result["added"] = summary.added;
        result["changed"] = summary.changed;
        result["unchanged"] = summary.unchanged;
        result["removed"] = summary.removed;
        result["failed"] = summary.failed;
        result["failures"] = failures;
        return result;
      },
      py::arg("paths"), py::arg("db"), py::arg("jobs") = 0);
  module.def(
      "search_archive",
      [](const std::string& db, std::optional<std::string> type, std::optional<std::string> name,
         std::optional<std::string> file, std::optional<std::int64_t> start, std::optional<std::int64_t> duration,
         bool collected) {
        SearchRequest request;
        request.database = db;
        request.type = std::move(type);
        request.name = std::move(name);
        request.file = std::move(file);
        request.start = start;
        request.duration = duration;
        request.collected = collected;
        std::vector<SearchHit> hits;
        {
          py::gil_scoped_release release;
          hits = ArchiveIndex::Search(request);
        }
        py::list lines;
        for (const SearchHit& hit : hits) {
          // Bytes that are not valid UTF-8 become U+FFFD instead of raising, so one bad hit does
          // not lose the whole search. The call returns a new reference, which reinterpret_steal
          // takes over without adding another.
          PyObject* text = PyUnicode_DecodeUTF8(hit.json.data(), static_cast<Py_ssize_t>(hit.json.size()), "replace");
          if (!text) throw py::error_already_set();
          lines.append(py::reinterpret_steal<py::str>(text));
        }
        return lines;
      },
      py::arg("db"), py::arg("type"), py::arg("name"), py::arg("file"), py::arg("start"), py::arg("duration"),
      py::arg("collected"));
  module.def("collected_record_keys", [] { return CollectedRecordJSON::Keys(true); });
  module.def(
      "archive_files",
      [](const std::vector<std::string>& paths) {
        // Held to the end of the lambda; pybind11 converts the returned value afterwards, with the
        // lock back.
        py::gil_scoped_release release;
        return ArchiveIndex::ArchiveFiles(paths);
      },
      py::arg("paths"));
}

}  // namespace qelchrono::python
