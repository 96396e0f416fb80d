#ifndef QELCHRONO_PYTHON_RECORDOBJECTS_H
#define QELCHRONO_PYTHON_RECORDOBJECTS_H

// Collected records and markers as Python objects, made in bulk once the
// library's work is done (the interpreter lock held only for that).
//
// Collected records: each an instance of qelchrono.Record, a tuple subclass
// whose attributes read its items, holding the record's fields in
// CollectedRecordJSON::Keys() order (texts as str, numbers as int, cue
// points and keywords as tuples, so that a record holds no container and
// is left out of cyclic collection), then the collection's RecordSource and
// the record's index in it (for to_json() and to_dict(), which the library
// writes from the record itself).

#include <pybind11/pybind11.h>

#include <boost/shared_ptr.hpp>
#include <qelchrono/Marker.h>

#include <vector>

#include "DocumentCore.h"

namespace qelchrono::python {

// The library's records of one collection, kept for what is written from
// them on request.
class RecordSource {
 public:
  explicit RecordSource(std::vector<CollectedRecord> records) : m_records(std::move(records)) {}
  const CollectedRecord& At(std::size_t index) const { return m_records.at(index); }
  const std::vector<CollectedRecord>& All() const { return m_records; }

 private:
  std::vector<CollectedRecord> m_records;
};

// Binds RecordSource, the record keys (RECORD_KEYS) and
// set_marker_classes(Marker, Time), which the Python part calls at import.
void BindRecordObjects(pybind11::module_& module);

// The markers as qelchrono.Marker objects, made in bulk in the same way:
// their slots set as Marker(...) sets them (texts, times as qelchrono.Time
// without a rate, cue points as (key, value) tuples).
pybind11::list MarkerObjects(const std::vector<boost::shared_ptr<Marker>>& markers);

// The Python records of `records` (the interpreter lock held), as instances
// of recordType.
pybind11::list RecordObjects(std::vector<CollectedRecord> records, const pybind11::object& recordType);

}  // namespace qelchrono::python

#endif
