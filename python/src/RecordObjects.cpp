#include "RecordObjects.h"

#include "Texts.h"

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/MarkerFields.h>

#include <structmember.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace py = pybind11;

namespace qelchrono::python {
namespace {

// A new reference, or throws the Python error.
PyObject* Checked(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return object;
}

// A new reference to the text as str (see Texts.h).
PyObject* NewText(const std::string& text) { return Text(text).release().ptr(); }

// A text of the field at `index`: the str made for the same field of the
// object before when the bytes are the same. A field whose texts keep
// changing (names, IDs) stops being compared.
class TextCache {
 public:
  explicit TextCache(std::size_t fields) : m_last(fields) {}
  // A new reference.
  PyObject* Get(std::size_t index, const std::string& value) {
    Last& last = m_last.at(index);
    if (last.misses >= kGiveUpAfter) return NewText(value);
    if (!last.object || last.text != value) {
      last.object = py::reinterpret_steal<py::object>(NewText(value));
      last.text = value;
      ++last.misses;
    } else {
      last.misses = 0;
    }
    return py::object(last.object).release().ptr();
  }

 private:
  static constexpr int kGiveUpAfter = 16;
  struct Last {
    std::string text;
    py::object object;
    int misses = 0;
  };
  std::vector<Last> m_last;
};

// The keys of a keyword's entry in the json record, in the order a record
// holds them.
const char* const kKeywordKeys[] = {"name", "payload", "color", "index", "id"};

// A tuple of values that cannot hold a container (texts, numbers, such
// tuples): the cyclic collector would find it so on its first look and stop
// following it; here it never starts.
PyObject* Untracked(PyObject* tuple) {
  if (PyObject_GC_IsTracked(tuple)) PyObject_GC_UnTrack(tuple);
  return tuple;
}

// Fills a tuple with a record's fields, item by item, in one of two shapes:
// the json record's (cue points and keywords as lists of lists and dicts,
// for to_dict()), or a record's own, where they are tuples too, so that a
// record holds no container at all. Consecutive records mostly repeat their
// form, track, type and cue point keys: a text equal to the same field's
// in the record before is the same str object, made once.
class TupleWriter final : public CollectedRecordJSON::FieldVisitor {
 public:
  enum class Shape { kJson, kRecord };
  TupleWriter(std::size_t fields, Shape shape) : m_texts(fields), m_shape(shape), m_fields(fields) {}

  void Start(PyObject* tuple) {
    m_tuple = tuple;
    m_index = 0;
  }
  std::size_t Written() const { return m_index; }

  void Text(const std::string&, const std::string& value) override { Put(m_texts.Get(m_index, value)); }
  void Number(const std::string&, std::int64_t value) override { Put(Checked(PyLong_FromLongLong(value))); }
  void CuePoints(const std::string&, const std::vector<XMPCuePointParam>& cuePoints) override {
    if (m_shape == Shape::kJson) {
      py::list list(cuePoints.size());
      for (std::size_t i = 0; i < cuePoints.size(); ++i) {
        py::list pair(2);
        PyList_SET_ITEM(pair.ptr(), 0, NewText(*cuePoints[i].GetKeyPtr()));
        PyList_SET_ITEM(pair.ptr(), 1, NewText(*cuePoints[i].GetValuePtr()));
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), pair.release().ptr());
      }
      return Put(list.release().ptr());
    }
    py::tuple pairs(cuePoints.size());
    for (std::size_t i = 0; i < cuePoints.size(); ++i) {
      py::tuple pair(2);
      const bool cached = i < kCachedCues;
      const std::string& key = *cuePoints[i].GetKeyPtr();
      const std::string& value = *cuePoints[i].GetValuePtr();
      PyTuple_SET_ITEM(pair.ptr(), 0, cached ? m_cueTexts.Get(2 * i, key) : NewText(key));
      PyTuple_SET_ITEM(pair.ptr(), 1, cached ? m_cueTexts.Get(2 * i + 1, value) : NewText(value));
      PyTuple_SET_ITEM(pairs.ptr(), static_cast<Py_ssize_t>(i), Untracked(pair.release().ptr()));
    }
    Put(Untracked(pairs.release().ptr()));
  }
  void Keywords(const std::string&, const std::vector<XMPKeywordData>& keywords) override {
    if (m_shape == Shape::kJson) {
      py::list list(keywords.size());
      for (std::size_t i = 0; i < keywords.size(); ++i) {
        py::tuple values = KeywordValues(keywords[i]);
        py::dict entry;
        for (std::size_t k = 0; k < std::size(kKeywordKeys); ++k) entry[kKeywordKeys[k]] = values[k];
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), entry.release().ptr());
      }
      return Put(list.release().ptr());
    }
    py::tuple entries(keywords.size());
    for (std::size_t i = 0; i < keywords.size(); ++i) {
      PyTuple_SET_ITEM(entries.ptr(), static_cast<Py_ssize_t>(i), Untracked(KeywordValues(keywords[i]).release().ptr()));
    }
    Put(Untracked(entries.release().ptr()));
  }

 private:
  static py::tuple KeywordValues(const XMPKeywordData& keyword) {
    const auto& tag = keyword.m_Extension.m_TagDescription;
    py::tuple values(std::size(kKeywordKeys));
    PyTuple_SET_ITEM(values.ptr(), 0, NewText(keyword.m_Name));
    PyTuple_SET_ITEM(values.ptr(), 1, NewText(tag.m_Payload));
    PyTuple_SET_ITEM(values.ptr(), 2, Checked(PyLong_FromUnsignedLong(static_cast<std::uint32_t>(tag.m_ARGBColor))));
    PyTuple_SET_ITEM(values.ptr(), 3, Checked(PyLong_FromUnsignedLong(static_cast<std::uint32_t>(tag.m_Index))));
    PyTuple_SET_ITEM(values.ptr(), 4, NewText(keyword.m_ID));
    return values;
  }
  // Steals item.
  void Put(PyObject* item) {
    if (m_index >= m_fields) {
      Py_DECREF(item);
      throw std::logic_error("a collected record has more fields than its keys");
    }
    PyTuple_SET_ITEM(m_tuple, static_cast<Py_ssize_t>(m_index), item);
    ++m_index;
  }

  static constexpr std::size_t kCachedCues = 8;  // the first cue points' keys and values
  TextCache m_texts;
  TextCache m_cueTexts{2 * kCachedCues};
  const Shape m_shape;
  const std::size_t m_fields;
  PyObject* m_tuple = nullptr;
  std::size_t m_index = 0;
};

// The record keys as str, made once (never destroyed: they may outlive the
// interpreter's teardown).
const std::vector<py::object>& KeyObjects() {
  static const std::vector<py::object>* keys = [] {
    auto* made = new std::vector<py::object>();
    for (const std::string& key : CollectedRecordJSON::Keys()) made->push_back(py::str(key));
    return made;
  }();
  return *keys;
}

// No cyclic garbage collection while the records are made: made by the
// ten thousand, the new tuples and lists would start collection after
// collection of everything the interpreter holds, each finding nothing
// (records hold no cycles).
class CollectionPaused {
 public:
  CollectionPaused() : m_wasEnabled(PyGC_Disable() != 0) {}
  ~CollectionPaused() {
    if (m_wasEnabled) PyGC_Enable();
  }
  CollectionPaused(const CollectionPaused&) = delete;
  CollectionPaused& operator=(const CollectionPaused&) = delete;

 private:
  bool m_wasEnabled;
};

// The slots of a Python class with __slots__, set on a new instance by their
// place in it (as a slot's own descriptor sets it, without the lookup).
class SlotLayout {
 public:
  SlotLayout() = default;
  SlotLayout(const py::object& type, std::initializer_list<const char*> names) : m_type(type) {
    for (const char* name : names) {
      const py::object descriptor = type.attr(name);
      if (Py_TYPE(descriptor.ptr()) != &PyMemberDescr_Type) throw std::invalid_argument(std::string(name) + " is not a slot");
      const PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(descriptor.ptr())->d_member;
      if (member->type != T_OBJECT_EX || (member->flags & READONLY) != 0) {
        throw std::invalid_argument(std::string(name) + " is not a plain slot");
      }
      m_offsets.push_back(member->offset);
    }
  }
  bool Known() const { return static_cast<bool>(m_type); }
  // A new instance with every slot empty.
  PyObject* New() const {
    PyTypeObject* type = reinterpret_cast<PyTypeObject*>(m_type.ptr());
    return Checked(type->tp_alloc(type, 0));
  }
  // Steals value.
  void Set(PyObject* instance, std::size_t slot, PyObject* value) const {
    PyObject** place = reinterpret_cast<PyObject**>(reinterpret_cast<char*>(instance) + m_offsets[slot]);
    Py_XSETREF(*place, value);
  }

 private:
  py::object m_type;
  std::vector<Py_ssize_t> m_offsets;
};

// qelchrono.Marker's and qelchrono.Time's slots, in the order set below.
enum MarkerSlot : std::size_t {
  kMarkerID, kName, kComment, kType, kStart, kDuration, kLocation, kTarget, kCuePointType, kSpeaker,
  kProbability, kCuePoints, kMarkerSlots
};
SlotLayout& MarkerLayout() {
  static SlotLayout* layout = new SlotLayout();  // never destroyed, as the classes it holds
  return *layout;
}
SlotLayout& TimeLayout() {
  static SlotLayout* layout = new SlotLayout();
  return *layout;
}

// Fills one marker's slots in VisitMarkerFields' order (which is
// MarkerSlot's).
class MarkerWriter {
 public:
  explicit MarkerWriter(TextCache& texts) : m_texts(texts) {}
  void Start(PyObject* marker) {
    m_marker = marker;
    m_slot = 0;
  }
  std::size_t Written() const { return m_slot; }
  void Text(const char*, const std::string& value) { Put(m_texts.Get(m_slot, value)); }
  // A Time (a value: nothing sets its slots after it is made) of the same
  // ticks as the same field's of the marker before is that Time.
  void Number(const char*, std::int64_t ticks) {
    LastTime& last = m_lastTime[m_slot == kStart ? 0 : 1];
    if (!last.time || last.ticks != ticks) {
      py::object time = py::reinterpret_steal<py::object>(TimeLayout().New());
      TimeLayout().Set(time.ptr(), 0, Checked(PyLong_FromLongLong(ticks)));
      TimeLayout().Set(time.ptr(), 1, py::none().release().ptr());
      last.time = std::move(time);
      last.ticks = ticks;
    }
    Put(py::object(last.time).release().ptr());
  }
  void CuePoints(const char*, const std::vector<std::pair<std::string, std::string>>& cues) {
    py::list list(cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
      py::tuple pair(2);
      const bool cached = i < kCachedCues;
      PyTuple_SET_ITEM(pair.ptr(), 0, cached ? m_cueTexts.Get(2 * i, cues[i].first) : NewText(cues[i].first));
      PyTuple_SET_ITEM(pair.ptr(), 1, cached ? m_cueTexts.Get(2 * i + 1, cues[i].second) : NewText(cues[i].second));
      PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), pair.release().ptr());
    }
    Put(list.release().ptr());
  }

 private:
  void Put(PyObject* value) {
    if (m_slot >= kMarkerSlots) {
      Py_DECREF(value);
      throw std::logic_error("a marker has more fields than Marker has slots");
    }
    MarkerLayout().Set(m_marker, m_slot++, value);
  }

  struct LastTime {
    std::int64_t ticks = 0;
    py::object time;
  };
  static constexpr std::size_t kCachedCues = 8;  // the first cue points' keys and values

  TextCache& m_texts;
  TextCache m_cueTexts{2 * kCachedCues};
  LastTime m_lastTime[2];  // start, duration
  PyObject* m_marker = nullptr;
  std::size_t m_slot = 0;
};

}  // namespace

py::list MarkerObjects(const std::vector<boost::shared_ptr<Marker>>& markers) {
  if (!MarkerLayout().Known() || !TimeLayout().Known()) {
    throw std::logic_error("the marker classes are handed over at import");
  }
  py::list result;
  TextCache texts(kMarkerSlots);
  MarkerWriter writer(texts);
  MarkerScratch scratch;
  const CollectionPaused paused;
  for (const auto& marker : markers) {
    if (!marker) continue;
    py::object object = py::reinterpret_steal<py::object>(MarkerLayout().New());
    writer.Start(object.ptr());
    VisitMarkerFields(writer, *marker, nullptr, scratch, false);
    if (writer.Written() != kMarkerSlots) throw std::logic_error("a marker has fewer fields than Marker has slots");
    result.append(object);
  }
  return result;
}

void BindRecordObjects(py::module_& module) {
  py::class_<RecordSource, std::shared_ptr<RecordSource>>(module, "RecordSource",
                                                           "The library's records of one collection.")
      .def("to_json",
           [](const RecordSource& source, std::size_t index) {
             const CollectedRecord& record = source.At(index);
             std::string text;
             CollectedRecordJSON::AppendObject(text, record.key, record.info);
             return py::reinterpret_steal<py::str>(NewText(text));
           })
      .def("fields", [](const RecordSource& source, std::size_t index) {
        const CollectedRecord& record = source.At(index);
        py::tuple items(CollectedRecordJSON::Keys().size());
        TupleWriter writer(CollectedRecordJSON::Keys().size(), TupleWriter::Shape::kJson);
        writer.Start(items.ptr());
        CollectedRecordJSON::VisitFields(record.key, record.info, writer);
        py::dict fields;
        for (std::size_t i = 0; i < writer.Written(); ++i) fields[KeyObjects()[i]] = items[i];
        return fields;
      });
  module.def(
      "set_marker_classes",
      [](const py::object& marker, const py::object& time) {
        // The slots in MarkerSlot's order, then Time's.
        MarkerLayout() = SlotLayout(marker, {"marker_id", "name", "comment", "type", "start", "duration", "location",
                                             "target", "cue_point_type", "speaker", "probability", "cue_points"});
        TimeLayout() = SlotLayout(time, {"_ticks", "_rate"});
      },
      py::arg("marker"), py::arg("time"));
  py::list keys;
  for (const py::object& key : KeyObjects()) keys.append(key);
  module.attr("RECORD_KEYS") = py::tuple(keys);
  py::list keywordKeys;
  for (const char* key : kKeywordKeys) keywordKeys.append(py::str(key));
  module.attr("RECORD_KEYWORD_KEYS") = py::tuple(keywordKeys);
}

py::list RecordObjects(std::vector<CollectedRecord> records, const py::object& recordType) {
  const std::size_t fields = CollectedRecordJSON::Keys().size();
  auto source = std::make_shared<RecordSource>(std::move(records));
  const py::object sourceObject = py::cast(source);
  if (!recordType || !PyType_Check(recordType.ptr()) ||
      !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(recordType.ptr()), &PyTuple_Type)) {
    throw std::logic_error("the record class is a tuple type, handed over at import");
  }
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(recordType.ptr());
  const std::vector<CollectedRecord>& all = source->All();
  py::list result(all.size());
  TupleWriter writer(fields, TupleWriter::Shape::kRecord);
  // A record holds no container (see TupleWriter): it needs no following by
  // the cyclic collector, unless the collection's source does.
  const bool untracked = !PyObject_IS_GC(sourceObject.ptr()) || !PyObject_GC_IsTracked(sourceObject.ptr());
  const CollectionPaused paused;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A tuple of the record type, its items set once here (as tuple.__new__ does).
    py::object tuple = py::reinterpret_steal<py::object>(Checked(type->tp_alloc(type, static_cast<Py_ssize_t>(fields) + 2)));
    writer.Start(tuple.ptr());
    CollectedRecordJSON::VisitFields(all[i].key, all[i].info, writer);
    if (writer.Written() != fields) throw std::logic_error("a collected record has fewer fields than its keys");
    PyTuple_SET_ITEM(tuple.ptr(), static_cast<Py_ssize_t>(fields), py::object(sourceObject).release().ptr());
    PyTuple_SET_ITEM(tuple.ptr(), static_cast<Py_ssize_t>(fields) + 1, Checked(PyLong_FromSize_t(i)));
    if (untracked) Untracked(tuple.ptr());
    PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(i), tuple.release().ptr());
  }
  return result;
}

}  // namespace qelchrono::python
