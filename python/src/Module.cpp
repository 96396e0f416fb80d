// qelchrono._core: the C++ side of the Python package. The package's Python
// part (python/qelchrono/__init__.py) checks and converts arguments and
// builds the Python objects; this part does the work, without the
// interpreter lock wherever it parses, collects or writes.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include <qelchrono/DocumentError.h>
#include <qelchrono/MarkerFields.h>
#include <qelchrono/TimeText.h>
#include <qelchrono/Version.h>

#include "DocumentCore.h"
#include "Errors.h"
#include "IndexBindings.h"
#include "RecordObjects.h"
#include "Texts.h"

namespace py = pybind11;

namespace qelchrono::python {
namespace {

// qelchrono.XMPError, handed over by the Python part at import.
py::object& XMPErrorClass() {
  // Holds a null object until set_xmp_error_class runs, which is why TranslateErrors tests it
  // before use.
  static py::object* errorClass = new py::object();  // never destroyed: outlives the interpreter's teardown
  return *errorClass;
}

// qelchrono.Record, handed over by the Python part at import.
py::object& RecordClass() {
  static py::object* recordClass = new py::object();  // never destroyed, as the error class
  return *recordClass;
}

// None stands for an unset value; a string that is set but empty still goes out as text, so Python
// can tell the two apart.
py::object OptionalText(const std::optional<std::string>& text) {
  return text ? py::object(Text(*text)) : py::object(py::none());
}

// Runs `work` with the interpreter lock released.
template <class F>
auto WithoutGil(F&& work) {
  // The destructor takes the lock back after the result has been built, and also when `work`
  // throws, so a translator or the calling lambda can use Python objects again. Inside `work` no
  // Python object may be created, read or released. The `auto` return type yields a value, so a
  // reference returned by `work` is copied while the lock is still released.
  py::gil_scoped_release release;
  return std::forward<F>(work)();
}

// Flat layout of seven items: path, start, start rate as numerator and denominator, duration,
// duration rate likewise. The ingredients and parse_part both return it, so a change of order here
// changes both for the Python side.
py::tuple PartTuple(const PartTimes& part) {
  return py::make_tuple(Text(part.path), part.start, part.startRateNumerator, part.startRateDenominator,
                        part.duration, part.durationRateNumerator, part.durationRateDenominator);
}

// Rethrows the exception to sort it by type. One that matches no handler leaves this function
// again, and pybind11 offers it to the next translator; that is how NoPacketError, a
// std::invalid_argument, becomes a ValueError without being named here.
void TranslateErrors(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const XMP_Error& error) {
    // Before the Python part has handed over its class, the error degrades to a RuntimeError
    // carrying the message alone, without the numeric ID.
    py::object instance = XMPErrorClass() ? XMPErrorClass()(error.GetID(), Text(error.GetErrMsg()))
                                          : py::object(py::str(error.GetErrMsg()));
    PyErr_SetObject(XMPErrorClass() ? XMPErrorClass().ptr() : PyExc_RuntimeError, instance.ptr());
  } catch (const FileError& error) {
    // OSError(errno, reason, path) is the matching subclass (FileNotFoundError ...).
    py::tuple arguments = py::make_tuple(error.errnum, Text(std::strerror(error.errnum)), Text(error.path));
    PyErr_SetObject(PyExc_OSError, arguments.ptr());
  } catch (const WriteError& error) {
    PyErr_SetString(PyExc_OSError, error.what());
  } catch (const DocumentError& error) {
    // The order of the tests decides the type: a system error number wins, then an XMP code if the
    // class is known, then the output kind, and what is left is a ValueError. An XMP failure that
    // arises before the class is set therefore falls through to the last two.
    if (error.SystemError() != 0) {
      py::tuple arguments =
          py::make_tuple(error.SystemError(), Text(std::strerror(error.SystemError())), Text(error.Path()));
      PyErr_SetObject(PyExc_OSError, arguments.ptr());
    } else if (error.XmpError() != 0 && XMPErrorClass()) {
      // XMPError prints its code itself.
      std::string message = error.what();
      // Cuts the code off the end of the message, so that it is not shown twice: "bad packet
      // (XMP_Error 9)" becomes "bad packet". Searching from the right leaves an earlier mention of
      // the same words alone, and a message without the suffix stays whole.
      const std::size_t code = message.rfind(" (XMP_Error ");
      if (code != std::string::npos) message.resize(code);
      py::object instance = XMPErrorClass()(error.XmpError(), Text(message));
      PyErr_SetObject(XMPErrorClass().ptr(), instance.ptr());
    } else if (error.GetKind() == DocumentError::kOutput) {
      PyErr_SetString(PyExc_OSError, error.what());
    } else {
      PyErr_SetString(PyExc_ValueError, error.what());
    }
  }
}

// Shared by collect, collect_count and otio_json, so the same arguments select the same records in
// all three. It throws std::invalid_argument, seen in Python as ValueError, and runs before the
// lock is released.
CollectRequest MakeRequest(std::int64_t start, std::int64_t duration, unsigned options,
                           std::optional<std::vector<std::string>> types) {
  CollectRequest request;
  request.start = start;
  request.duration = duration;
  // Seven option bits are accepted: 0x7F (127) passes, 0x80 (128) is refused. A negative number
  // does not get this far, as pybind11 will not convert it to unsigned.
  if (options > 0x7F) throw std::invalid_argument("options must be between 0 and 0x7F");
  request.options = options;
  // Unset types leave the request as it is. An empty list is not the same as None: it is still
  // passed to OnlyTypes. Start, duration and options must be set before this line, since the
  // request built so far is what gets narrowed.
  if (types) request = CollectRequest::OnlyTypes(request, std::move(*types));
  return request;
}

// The markers Python hands over (dicts of the marker list's fields, checked
// on the Python side) as the library's marker records. A record that names
// its track ("trackName", with "trackType" and "trackRate" as the markers
// json gives them) goes to that track, at that rate, as `markers set` does.
MarkerListInput MarkerRecords(const py::list& markers) {
  // Reads Python objects throughout, so it must run with the interpreter lock held. In the result,
  // list.trackOf runs parallel to list.markers: entry i is the index into list.tracks for marker
  // i, or -1 when the marker names no track.
  MarkerListInput list;
  auto trackOf = [&](const py::dict& fields) {
    if (!fields.contains("trackName")) return -1;
    MarkerTrack track{fields["trackName"].cast<std::string>(),
                      fields.contains("trackType") ? fields["trackType"].cast<std::string>() : std::string(),
                      FrameRate{}};
    // A missing or empty rate leaves the track with the default FrameRate{}; ParseFrameRate is not
    // asked to read an empty text.
    const std::string rate = fields.contains("trackRate") ? fields["trackRate"].cast<std::string>() : std::string();
    if (!rate.empty()) track.rate = ParseFrameRate(rate);
    // A track is the same only if name, type and rate all agree. Markers naming A at rate 25, A at
    // 25 and A at 30, with one type, get the indexes 0, 0 and 1, and two tracks are listed in the
    // order of first use.
    for (std::size_t i = 0; i < list.tracks.size(); ++i) {
      const MarkerTrack& known = list.tracks[i];
      if (known.name == track.name && known.type == track.type && known.rate == track.rate) return static_cast<int>(i);
    }
    list.tracks.push_back(std::move(track));
    return static_cast<int>(list.tracks.size() - 1);
  };
  for (const py::handle& item : markers) {
    // reinterpret_borrow does not check the type, so the caller must pass a list of dicts. The
    // fields read below without a contains() test are required; a missing one raises KeyError.
    const py::dict fields = py::reinterpret_borrow<py::dict>(item);
    auto text = [&](const char* key) { return fields[key].cast<std::string>(); };
    std::vector<XMPCuePointParam> cues;
    for (const py::handle& pair : fields["cuePoints"].cast<py::list>()) {
      const py::sequence entry = py::reinterpret_borrow<py::sequence>(pair);
      cues.emplace_back(entry[0].cast<std::string>(), entry[1].cast<std::string>());
    }
    std::string markerID = text("markerID");
    // An empty ID means a marker new to the document, which gets a fresh GUID; a given ID is kept,
    // so an edited marker can be recognised as the same one.
    if (markerID.empty()) markerID = qelcore::utility::Guid::CreateUnique().AsUTF8String();
    list.markers.emplace_back(text("name"), text("comment"), fields["startTime"].cast<std::int64_t>(), 0, 0,
                              fields["duration"].cast<std::int64_t>(), 0, 0, text("type"), text("location"),
                              text("target"), text("cuePointType"), std::move(cues), text("speaker"),
                              text("probability"), std::move(markerID), nullptr);
    // Pushed once per marker, right after it, to keep the two vectors the same length.
    list.trackOf.push_back(trackOf(fields));
  }
  return list;
}

// Takes the tuple apart by position: (48, 24, 1) gives 48 ticks with the rate 24/1. The length is
// checked first because the three reads below rely on it.
RatedTime Rated(const py::tuple& value) {
  if (value.size() != 3) throw std::invalid_argument("a rated time is (ticks, numerator, denominator)");
  return {value[0].cast<std::int64_t>(), value[1].cast<std::int64_t>(), value[2].cast<std::int64_t>()};
}

// The methods follow one pattern: arguments become C++ values with the interpreter lock held, the
// core works without it, and the result is turned into Python objects once WithoutGil has
// returned. Several Python threads can thus be inside one core at once, and its own reader/writer
// lock has to order them. New methods that parse, collect or write should keep to this.
void BindDocument(py::module_& module) {
  py::class_<DocumentCore, std::shared_ptr<DocumentCore>>(module, "DocumentCore",
                                                          "The metadata of one document (see qelchrono.Document).")
      .def_static(
          "open_file",
          [](const std::string& path) {
            // If opening throws, the lock is taken back while the stack unwinds, before the
            // translator builds the Python exception.
            return WithoutGil([&] { return std::make_shared<DocumentCore>(MediaDocument::Open(path)); });
          },
          py::arg("path"))
      .def_static(
          "open_bytes",
          [](const py::bytes& bytes) {
            // bytes are immutable and the caller holds them, so they may be
            // read without the lock.
            char* data = nullptr;
            Py_ssize_t size = 0;
            // Gives a pointer into the bytes object, not a copy, so it has to be called while the
            // lock is held. Passing the size as well allows zero bytes in the data, which media
            // files are full of.
            if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0) throw py::error_already_set();
            std::string_view view(data, static_cast<std::size_t>(size));
            return WithoutGil([&] { return std::make_shared<DocumentCore>(MediaDocument::FromBytes(view)); });
          },
          py::arg("data"))
      .def_property_readonly("path", [](const DocumentCore& core) { return Text(core.Path()); })
      .def_property_readonly("is_sidecar", &DocumentCore::IsSidecar)
      .def_property_readonly("format", [](const DocumentCore& core) { return core.FormatName(); })
      .def("title", [](const DocumentCore& core) { return OptionalText(WithoutGil([&] { return core.Title(); })); })
      .def("instance_id",
           [](const DocumentCore& core) { return OptionalText(WithoutGil([&] { return core.InstanceID(); })); })
      .def("markers",
           [](const DocumentCore& core) { return MarkerObjects(WithoutGil([&] { return core.Markers(); })); })
      .def("tracks",
           [](const DocumentCore& core) {
             // Tracks and markers come out of one core call, so an edit by another thread cannot
             // fall between them. The markers run track by track in the order of the tracks, so
             // the counts divide the list: counts of 2 and 3 mean the first two markers belong to
             // the first track and the next three to the second.
             std::vector<boost::shared_ptr<Marker>> markers;
             auto tracks = WithoutGil([&] { return core.Tracks(&markers); });
             py::list result;
             for (const auto& track : tracks)
               result.append(py::make_tuple(Text(track.name), Text(track.type), track.rateNumerator,
                                            track.rateDenominator, track.markerCount));
             return py::make_tuple(result, MarkerObjects(markers));
           })
      .def("ingredients",
           [](const DocumentCore& core) {
             auto ingredients = WithoutGil([&] { return core.Ingredients(); });
             py::list result;
             for (const auto& ingredient : ingredients) {
               py::dict fields;
               // The dict keeps the order of the fields; should a name occur twice, the later
               // value replaces the earlier one.
               for (const auto& [name, value] : ingredient.fields) fields[py::str(name)] = Text(value);
               result.append(py::make_tuple(fields, PartTuple(ingredient.from), PartTuple(ingredient.to)));
             }
             return result;
           })
      .def(
          "collect",
          [](const DocumentCore& core, std::int64_t start, std::int64_t duration, unsigned options,
             std::optional<std::vector<std::string>> types) {
            CollectRequest request = MakeRequest(start, duration, options, std::move(types));
            // The records are plain C++ data at this point. They are moved into RecordObjects
            // after the lock is back, as that step makes the Python objects from the class handed
            // over at import.
            std::vector<CollectedRecord> records = WithoutGil([&] { return core.Collect(request); });
            return RecordObjects(std::move(records), RecordClass());
          },
          py::arg("start"), py::arg("duration"), py::arg("options"), py::arg("types"))
      .def(
          "collect_count",
          // The library's collection alone, without Python records (for the
          // benchmarks): how many records collect() would give.
          [](const DocumentCore& core, std::int64_t start, std::int64_t duration, unsigned options,
             std::optional<std::vector<std::string>> types) {
            CollectRequest request = MakeRequest(start, duration, options, std::move(types));
            return WithoutGil([&] { return core.Collect(request).size(); });
          },
          py::arg("start"), py::arg("duration"), py::arg("options"), py::arg("types"))
      .def(
          "otio_json",
          [](const DocumentCore& core, std::int64_t start, std::int64_t duration, unsigned options,
             std::optional<std::vector<std::string>> types) {
            CollectRequest request = MakeRequest(start, duration, options, std::move(types));
            return Text(WithoutGil([&] { return core.OtioJson(request); }));
          },
          py::arg("start"), py::arg("duration"), py::arg("options"), py::arg("types"))
      .def_property_readonly("media_clock",
                             [](const DocumentCore& core) {
                               // Read without releasing the lock: the constructor has already read
                               // the clock, so this is a cheap lookup, and the reference stays
                               // good as long as the core lives.
                               const qelmedia::MediaClock& clock = core.Clock();
                               auto ratio = [](const std::optional<qelmedia::Rational>& value) {
                                 return value ? py::object(py::make_tuple(value->numerator, value->denominator))
                                              : py::object(py::none());
                               };
                               // The order is fixed by position: frame rate, drop-frame flag,
                               // duration, start timecode, start time, sample rate. What the
                               // container does not state is None, and ratios are (numerator,
                               // denominator) pairs, so that 30000/1001 stays exact.
                               return py::make_tuple(ratio(clock.frameRate), clock.dropFrame, ratio(clock.duration),
                                                     clock.startTimecode ? py::object(Text(*clock.startTimecode))
                                                                         : py::object(py::none()),
                                                     ratio(clock.startTime),
                                                     clock.sampleRate ? py::object(py::int_(*clock.sampleRate))
                                                                      : py::object(py::none()));
                             })
      .def(
          "parse_time",
          [](const DocumentCore& core, const std::string& text) {
            // Unlike the module's own parse_time, this one can fall back on the document's rate
            // for a timecode that names none.
            const TimeValue value = WithoutGil([&] { return core.ParseTime(text); });
            return py::make_tuple(value.ticks, value.rate.numerator, value.rate.denominator);
          },
          py::arg("text"))
      .def("sidecar_text",
           [](const DocumentCore& core) { return Text(WithoutGil([&] { return core.SidecarText(); })); })
      .def(
          "set_markers",
          [](DocumentCore& core, const py::list& markers, std::int64_t numerator, std::int64_t denominator,
             bool nativeChapters) {
            // 0/0: no rate named, the document's default (DefaultMarkerRate).
            const bool defaultRate = numerator == 0 && denominator == 0;
            // Just the pair 0/0 stands for the default. 0/1, 25/0 and negative values are refused
            // before the document is touched.
            if (!defaultRate && (numerator <= 0 || denominator <= 0))
              throw std::invalid_argument("the frame rate must be positive");
            // Built before the lock is released, since it reads the Python dicts; the block below
            // then uses C++ values alone.
            MarkerListInput list = MarkerRecords(markers);
            const std::optional<FrameRate> rate =
                defaultRate ? std::nullopt : std::optional<FrameRate>(FrameRate{numerator, denominator});
            WithoutGil([&] {
              core.SetMarkers(list, rate, nativeChapters);
              return 0;
            });
          },
          py::arg("markers"), py::arg("rate_numerator"), py::arg("rate_denominator"),
          py::arg("native_chapters") = false)
      .def("native_chapters",
           [](const DocumentCore& core) {
             // A chapter becomes five items, with start and end as numerator and denominator, so
             // no precision is lost on the way to Python.
             std::vector<qelmedia::NativeChapter> chapters = WithoutGil([&] { return core.NativeChapters(); });
             py::list result;
             for (const auto& c : chapters)
               result.append(py::make_tuple(c.start.numerator, c.start.denominator, c.end.numerator,
                                            c.end.denominator, Text(c.title)));
             return result;
           })
      .def(
          "add_ingredient",
          [](DocumentCore& core, const DocumentCore& child, const py::tuple& to, const py::tuple& toDuration,
             const py::tuple& from, const py::tuple& fromDuration, const std::string& filePath,
             const std::string& lastModifyDate, bool reversed, bool mask, bool nested) {
            // The tuples are converted here, with the lock held; the block below may then change
            // `placement` freely, as it belongs to this call.
            IngredientPlacement placement{Rated(to), Rated(toDuration), Rated(from), Rated(fromDuration),
                                          filePath, lastModifyDate, reversed, mask, nested};
            WithoutGil([&] {
              // An open stretch of the child runs to the end of its media,
              // when its container states a length (as `ingredient add`).
              const std::optional<std::int64_t> length = child.MediaDurationTicks();
              // With a length of 1000 ticks and a start at 200, the open duration becomes 800,
              // given in plain ticks at rate 1/1. If the length is unknown, or the start lies at
              // or past the end, the duration stays unspecified; the comparison keeps it from
              // becoming zero or negative.
              if (placement.fromDuration.ticks == XMPDocOpsTemporal::kTimeUnspecified && length &&
                  *length > placement.fromStart.ticks)
                placement.fromDuration = RatedTime{*length - placement.fromStart.ticks, 1, 1};
              // A copy first: the child may be this very document.
              SXMPMeta snapshot = child.Snapshot();
              core.AddIngredient(snapshot, placement);
              return 0;
            });
          },
          py::arg("child"), py::arg("to_start"), py::arg("to_duration"), py::arg("from_start"),
          py::arg("from_duration"), py::arg("file_path"), py::arg("last_modify_date"), py::arg("reversed"),
          py::arg("mask"), py::arg("nested"))
      .def(
          "remove_ingredient",
          [](DocumentCore& core, std::size_t index) {
            // Filled by the same call that refuses the index, so the message does not need a
            // second look at a document that another thread may have changed meanwhile. With three
            // ingredients, index 3 gives "ingredient index 3 out of range (3 ingredients)".
            std::size_t count = 0;
            bool removed = WithoutGil([&] { return core.RemoveIngredient(index, &count); });
            if (!removed)
              throw py::index_error("ingredient index " + std::to_string(index) + " out of range (" +
                                    std::to_string(count) + " ingredients)");
          },
          py::arg("index"))
      .def(
          "save",
          [](DocumentCore& core, const std::string& path) {
            // Other Python threads go on running during the write. `path` is a C++ string owned by
            // the call, so it can be read without the lock.
            WithoutGil([&] {
              core.Save(path);
              return 0;
            });
          },
          py::arg("path"));
}

// Functions that need no document. They keep the interpreter lock, and mostly wrap library calls
// that report through pointers, turning those outputs into return values or tuples.
void BindConversions(py::module_& module) {
  using Doc = XMPDocOpsTemporal;
  module.def("ticks_to_seconds", &Doc::ConvertTicksToSeconds, py::arg("ticks"),
             "Ticks as (inexact) float seconds.");
  module.def(
      "external_time_to_ticks",
      [](const std::string& text, std::int64_t numerator, std::int64_t denominator, std::int64_t ticksPerSecond) {
        // The rate goes in as the caller's and comes back as the call leaves it, which is why it
        // is part of the result. The parameters are copies, so writing to them does not affect the
        // caller.
        std::int64_t ticks = Doc::ConvertExternalTimeStringToTicks(text.c_str(), &numerator, &denominator,
                                                                   ticksPerSecond);
        return py::make_tuple(ticks, numerator, denominator);
      },
      py::arg("text"), py::arg("rate_numerator"), py::arg("rate_denominator"), py::arg("ticks_per_second"));
  module.def(
      "ticks_to_external_time",
      [](std::int64_t ticks, std::int64_t numerator, std::int64_t denominator, std::int64_t ticksPerSecond,
         bool withRate) {
        std::string text;
        Doc::ConvertTicksToExternalTimeString(&text, ticks, numerator, denominator, ticksPerSecond, withRate);
        return text;
      },
      py::arg("ticks"), py::arg("rate_numerator"), py::arg("rate_denominator"), py::arg("ticks_per_second"),
      py::arg("with_rate"));
  module.def(
      "frame_rate_string",
      [](std::int64_t numerator, std::int64_t denominator) {
        std::string text;
        Doc::CreateExternalFrameRateString(&text, numerator, denominator);
        return text;
      },
      py::arg("numerator"), py::arg("denominator"));
  module.def(
      "parse_frame_rate_string",
      [](const std::string& text) {
        // Start value for the two outputs; the tuple returns whatever the parser has stored.
        std::int64_t numerator = 0, denominator = 0;
        Doc::ParseExternalFrameRateString(text.c_str(), &numerator, &denominator);
        return py::make_tuple(numerator, denominator);
      },
      py::arg("text"));
  module.def(
      "part_string",
      [](std::int64_t start, std::int64_t startNumerator, std::int64_t startDenominator, std::int64_t duration,
         std::int64_t durationNumerator, std::int64_t durationDenominator, std::int64_t unspecifiedDuration,
         const std::string& path) {
        std::string text;
        // The value that marks an unspecified duration is passed in by the caller, not fixed to
        // kTimeUnspecified here.
        Doc::CreatePartString(&text, start, startNumerator, startDenominator, duration, durationNumerator,
                              durationDenominator, unspecifiedDuration, path.c_str());
        return Text(text);
      },
      py::arg("start"), py::arg("start_rate_numerator"), py::arg("start_rate_denominator"), py::arg("duration"),
      py::arg("duration_rate_numerator"), py::arg("duration_rate_denominator"), py::arg("unspecified_duration"),
      py::arg("path"));
  // Returns the same seven items as an ingredient's parts. With the rates kept, they hold what
  // part_string needs to build the text again.
  module.def(
      "parse_part",
      [](const std::string& text) { return PartTuple(ParsePartWithRates(text)); }, py::arg("text"));
  module.def(
      "create_id",
      [](const std::string& prefix) {
        std::string id;
        Doc::CreateID(&id, prefix.c_str());
        return Text(id);
      },
      py::arg("prefix"));

  // The tool's time texts, so Python reads "1.5s" or "00:01:02;03@29.97"
  // exactly as the command line does.
  module.def(
      "parse_time",
      [](const std::string& text) {
        TimeValue value = ParseTimeArgument(text);
        return py::make_tuple(value.ticks, value.rate.numerator, value.rate.denominator);
      },
      py::arg("text"));
  module.def(
      "parse_rate",
      [](const std::string& text) {
        FrameRate rate = ParseFrameRate(text);
        return py::make_tuple(rate.numerator, rate.denominator);
      },
      py::arg("text"));
  module.def(
      "format_timecode",
      [](std::int64_t ticks, std::int64_t numerator, std::int64_t denominator) {
        return FormatTimecode(ticks, FrameRate{numerator, denominator});
      },
      py::arg("ticks"), py::arg("rate_numerator"), py::arg("rate_denominator"));
  // The cast gives Python a plain integer, the form in which collect and its relatives take their
  // options.
  module.def(
      "parse_collect_options", [](const std::string& text) { return static_cast<int>(CollectRequest::ParseOptions(text)); },
      py::arg("text"));
}

}  // namespace
}  // namespace qelchrono::python

// Runs at import, before the Python part has handed over its two classes. The toolkit is
// initialised first because documents create SXMPMeta objects, and the bindings come last.
PYBIND11_MODULE(_core, module) {
  using namespace qelchrono;
  module.doc() = "C++ core of the qelchrono package; use the qelchrono module itself.";
  SXMPMeta::Initialize();  // reference-counted; the module keeps its reference for the process' life
  // pybind11 tries translators from the last registered to the first, so the one for
  // ArchiveIndexError, added later by BindIndex, gets its turn before this one, and the built-in
  // one comes after it.
  py::register_exception_translator(&python::TranslateErrors);
  module.def(
      "set_xmp_error_class", [](py::object errorClass) { python::XMPErrorClass() = std::move(errorClass); },
      py::arg("error_class"));
  // Taking py::type makes pybind11 refuse anything that is not a class with a TypeError. This has
  // to be called before collect, which passes the stored class on without testing it.
  module.def(
      "set_record_class", [](py::type recordClass) { python::RecordClass() = std::move(recordClass); },
      py::arg("record_class"));
  module.attr("VERSION") = GetVersionString();  // the loaded library's
  module.attr("TICKS_PER_SECOND") = XMPDocOpsTemporal::kTicksPerSecond;
  module.attr("TIME_UNSPECIFIED") = XMPDocOpsTemporal::kTimeUnspecified;
  // Set in both builds, so Python can test the value without first asking whether the attribute
  // exists.
  module.attr("HAVE_OTIO_EXPORT") =
#ifdef QELCHRONO_PYTHON_HAVE_OTIO
      true;
#else
      false;
#endif
  python::BindRecordObjects(module);
  python::BindDocument(module);
  python::BindConversions(module);
  python::BindIndex(module);
}
