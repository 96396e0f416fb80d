// OpenTimelineIO JSON markers on the timeline's time line. Every item's
// markers are in its own (source) time; an item's time maps into its
// parent's through its range_in_parent: in a Track the durations of the
// items before it (transitions take no time), in a Stack 0, less the start
// of its trimmed range (source_range, else its media's available range).
//
// The text is read as a stream of JSON events (rapidjson's SAX reader, which
// takes Inf, -Infinity and NaN as OpenTimelineIO writes them), never built
// as a tree: a first pass counts the markers, so a file holding too many is
// refused before any is built, and the second builds exactly that many.
// Keys may come in any order: an item's markers are kept in its own time
// until the item closes, then moved into its parent's.

#include <qelchrono/InterchangeImport.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "interchange/Composition.h"
#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;
using ticks::Wide;

// In place (on a copy of the text), numbers handed over as their text:
// that way the reader never uses its own internal stack (whose first push
// does arithmetic on a null pointer in rapidjson 1.1), the nesting is bounded
// by NestingDepth before the recursive parse, and numbers are converted by
// strtod, correctly rounded.
constexpr unsigned kParseFlags =
    rapidjson::kParseNanAndInfFlag | rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

// A number's text as rapidjson hands it over: NaN, Inf, Infinity (either
// sign), or a JSON number. `integer` when it is a whole number written
// without fraction or exponent that fits int64.
double NumberOfText(const char* text, std::size_t length, bool* integer, std::int64_t* integerValue) {
  const std::string token(text, length);
  *integer = false;
  if (token == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (token == "Inf" || token == "Infinity") return std::numeric_limits<double>::infinity();
  if (token == "-Inf" || token == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (token.find_first_of(".eE") == std::string::npos) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 10);
    if (errno == 0 && end == token.c_str() + token.size()) {
      *integer = true;
      *integerValue = value;
    }
  }
  return std::strtod(token.c_str(), nullptr);  // beyond a double: +-HUGE_VAL, refused where a time needs it
}

// An infinite length or place: far outside the tick range, so anything it
// places is refused as out of range, while what lies before it is kept.
constexpr Wide kInfinite = static_cast<Wide>(1) << 100;

bool IsItem(std::string_view schema) {
  return schema == "Clip" || schema == "Gap" || schema == "Track" || schema == "Stack";
}

// "Clip" of "Clip.2".
std::string_view SchemaName(std::string_view text) { return text.substr(0, text.find('.')); }

// A RationalTime as read: its two numbers, not yet checked.
struct RawTime {
  bool hasRate = false, hasValue = false;
  double rate = 0, value = 0;
};

struct RawRange {
  bool present = false;
  bool hasStart = false, hasDuration = false;
  RawTime start, duration;
};

// A child of a Track or Stack once it has closed.
struct Child {
  bool item = false;
  Wide duration = 0;
  std::size_t markerBegin = 0, markerEnd = 0;
};

// What a marker keeps besides its InterchangeMarker until its place on the
// top line is known.
struct Pending {
  Wide start = 0;             // in the time of the item being read, then the top line's
  FrameRate rates[3];         // its own rate (metadata), its start's, its duration's
  std::size_t offset = 0;     // where it is in the text, for an error after the whole read
};

enum class Kind { Root, Item, Marker, Range, Time, References, Reference, Metadata, Own, Children, Markers, Skip };

struct Frame {
  Kind kind = Kind::Skip;
  bool array = false;
  std::string segment;  // "/key" or "/N": this frame's part of the path
  std::string key;      // objects: the key whose value comes next
  std::size_t index = 0;

  // Item and Marker
  std::string schema;
  bool hasSchema = false;
  RawRange source;                                  // source_range, marked_range
  std::vector<std::pair<std::string, RawRange>> references;  // media references' available ranges
  RawRange oldReference;                            // media_reference (Clip.1)
  std::string activeKey = "DEFAULT_MEDIA";
  std::vector<Child> children;
  std::size_t markerBegin = 0;

  // Marker
  InterchangeMarker marker;
  std::int64_t ownNumerator = 0, ownDenominator = 0;
  std::string ownMarkerType, ownTrackType;

  // Range / Time / Reference: where the result goes
  RawRange range;
  RawTime time;
};

// Counts the objects of schema Marker anywhere in the text.
class MarkerCounter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MarkerCounter> {
 public:
  std::size_t count = 0;
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    m_schemaKey = std::string_view(text, length) == "OTIO_SCHEMA";
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (m_schemaKey && SchemaName(std::string_view(text, length)) == "Marker") ++count;
    m_schemaKey = false;
    return true;
  }
  bool Default() {
    m_schemaKey = false;
    return true;
  }

 private:
  bool m_schemaKey = false;
};

class Reader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Reader> {
 public:
  Reader(const rapidjson::InsituStringStream& stream, std::size_t expected) : m_stream(stream) {
    markers.reserve(expected);
    m_pending.reserve(expected);
    Frame root;
    root.kind = Kind::Root;
    m_frames.push_back(std::move(root));
  }

  std::vector<InterchangeMarker> markers;

  // After the whole text: each marker's place on the top line, in range.
  void Finish() {
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const Pending& pending = m_pending[i];
      if (pending.start > ticks::kInt64Max - 1 || pending.start < -ticks::kInt64Max)
        interchange::ImportError("JSON byte " + std::to_string(pending.offset) + " (marker " + std::to_string(i + 1) + ")",
                                 "time out of range");
      InterchangeMarker& out = markers[i];
      out.start = static_cast<std::int64_t>(pending.start);
      // The first of the marker's rates both times are whole frames of,
      // else its first frame rate (the writer then keeps its times in ticks).
      FrameRate chosen = interchange::kTickRate;
      bool whole = false;
      for (const FrameRate& candidate : pending.rates) {
        if (candidate.numerator <= 0 || candidate == interchange::kTickRate) continue;
        const bool fits =
            interchange::IsWholeFrames(out.start, candidate) && interchange::IsWholeFrames(out.duration, candidate);
        if (fits && !whole) {
          chosen = candidate;
          whole = true;
        } else if (!whole && chosen == interchange::kTickRate) {
          chosen = candidate;
        }
      }
      out.rateNumerator = chosen.numerator;
      out.rateDenominator = chosen.denominator;
      interchange::CheckMarker(out, [&] {
        return "JSON byte " + std::to_string(pending.offset) + " (marker " + std::to_string(i + 1) + ")";
      });
    }
    m_pending = std::vector<Pending>();
  }

  // --- JSON events ---
  bool Null() {
    Value(ValueKind::Null);
    return true;
  }
  bool Bool(bool) {
    Value(ValueKind::Other);
    return true;
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    bool integer = false;
    std::int64_t integerValue = 0;
    const double value = NumberOfText(text, length, &integer, &integerValue);
    return Number(value, integer, integerValue);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    m_text.assign(text, length);
    Value(ValueKind::String);
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    m_frames.back().key.assign(text, length);
    return true;
  }
  bool StartObject() {
    Open(false);
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    Close();
    return true;
  }
  bool StartArray() {
    Open(true);
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    Close();
    return true;
  }

 private:
  enum class ValueKind { Null, Number, String, Other };

  const rapidjson::InsituStringStream& m_stream;
  std::vector<Frame> m_frames;
  std::vector<Pending> m_pending;
  std::string m_text;
  double m_number = 0;
  bool m_integer = false;
  std::int64_t m_integerValue = 0;

  std::size_t Offset() const { return static_cast<std::size_t>(m_stream.src_ - m_stream.head_); }

  // The path of the value about to be read in the innermost frame.
  std::string Path() const {
    std::string path;
    for (const Frame& frame : m_frames) path += frame.segment;
    const Frame& top = m_frames.back();
    if (top.kind == Kind::Root) return path;
    path += top.array ? "/" + std::to_string(top.index) : "/" + top.key;
    return path;
  }
  std::string FramePath() const {
    std::string path;
    for (const Frame& frame : m_frames) path += frame.segment;
    return path.empty() ? "/" : path;
  }
  [[noreturn]] void Fail(const std::string& path, const std::string& why) const {
    interchange::ImportError("JSON " + (path.empty() ? std::string("/") : path), why);
  }

  bool Number(double value, bool integer, std::int64_t integerValue) {
    m_number = value;
    m_integer = integer;
    m_integerValue = integerValue;
    Value(ValueKind::Number);
    return true;
  }

  // The kind of frame a container value opens in the innermost frame.
  Kind ChildKind(bool array) const {
    const Frame& top = m_frames.back();
    const std::string& key = top.key;
    switch (top.kind) {
      case Kind::Root:
        if (array) Fail("", "not an object");
        return Kind::Item;
      case Kind::Item:
        if (key == "source_range") {
          if (array) Fail(Path(), "not a TimeRange object");
          return Kind::Range;
        }
        if (key == "markers") {
          if (!array) Fail(Path(), "not an array");
          return Kind::Markers;
        }
        if (key == "children") {
          if (!array) Fail(Path(), "not an array");
          return Kind::Children;
        }
        if (key == "tracks" && top.hasSchema && top.schema == "Timeline") {
          if (array) Fail(Path(), "timeline without a tracks stack");
          return Kind::Item;
        }
        if (key == "media_reference") return array ? Kind::Skip : Kind::Reference;
        if (key == "media_references") return array ? Kind::Skip : Kind::References;
        return Kind::Skip;
      case Kind::Markers:
      case Kind::Children:
        if (array) Fail(Path(), "not an object");
        return top.kind == Kind::Markers ? Kind::Marker : Kind::Item;
      case Kind::Marker:
        if (key == "marked_range") {
          if (array) Fail(Path(), "not a TimeRange object");
          return Kind::Range;
        }
        if (key == "metadata" && !array) return Kind::Metadata;
        return Kind::Skip;
      case Kind::Range:
        if (key == "start_time" || key == "duration") {
          if (array) Fail(Path(), "not a RationalTime object");
          return Kind::Time;
        }
        return Kind::Skip;
      case Kind::References:
        return array ? Kind::Skip : Kind::Reference;
      case Kind::Reference:
        return key == "available_range" && !array ? Kind::Range : Kind::Skip;
      case Kind::Metadata:
        return key == "qelchrono" && !array ? Kind::Own : Kind::Skip;
      default:
        return Kind::Skip;
    }
  }

  void Open(bool array) {
    const Kind kind = ChildKind(array);
    Frame frame;
    frame.kind = kind;
    frame.array = array;
    const Frame& top = m_frames.back();
    if (top.kind != Kind::Root) frame.segment = top.array ? "/" + std::to_string(top.index) : "/" + top.key;
    if (kind == Kind::Item || kind == Kind::Marker) frame.markerBegin = markers.size();
    m_frames.push_back(std::move(frame));
  }

  void Value(ValueKind kind) {
    Frame& top = m_frames.back();
    const std::string& key = top.key;
    switch (top.kind) {
      case Kind::Root:
        Fail("", "not an object");
      case Kind::Item:
        if (key == "OTIO_SCHEMA") {
          if (kind != ValueKind::String) Fail(Path(), "missing or not a text");
          top.schema = std::string(SchemaName(m_text));
          top.hasSchema = true;
        } else if (key == "markers" || key == "children") {
          if (kind != ValueKind::Null) Fail(Path(), "not an array");
        } else if (key == "source_range") {
          if (kind != ValueKind::Null) Fail(Path(), "not a TimeRange object");
        } else if (key == "active_media_reference_key" && kind == ValueKind::String) {
          top.activeKey = m_text;
        } else if (key == "tracks" && top.hasSchema && top.schema == "Timeline") {
          Fail(Path(), "timeline without a tracks stack");
        }
        break;
      case Kind::Markers:
      case Kind::Children:
        Fail(Path(), "not an object");
      case Kind::Marker:
        if (key == "OTIO_SCHEMA") {
          if (kind != ValueKind::String) Fail(Path(), "missing or not a text");
          top.schema = std::string(SchemaName(m_text));
          top.hasSchema = true;
        } else if (key == "name" || key == "comment" || key == "color") {
          if (kind == ValueKind::Null) break;
          if (kind != ValueKind::String) Fail(Path(), "not a text");
          if (key == "name") top.marker.name = m_text;
          else if (key == "comment") top.marker.comment = m_text;
          else top.marker.type = interchange::MarkerTypeOfColor(m_text);
        } else if (key == "marked_range" && kind != ValueKind::Null) {
          Fail(Path(), "not a TimeRange object");
        }
        break;
      case Kind::Time:
        if (key == "rate" || key == "value") {
          if (kind == ValueKind::Null) break;
          if (kind != ValueKind::Number) Fail(Path(), "missing or not a number");
          if (key == "rate") {
            top.time.rate = m_number;
            top.time.hasRate = true;
          } else {
            top.time.value = m_number;
            top.time.hasValue = true;
          }
        }
        break;
      case Kind::Range:
        if ((key == "start_time" || key == "duration") && kind != ValueKind::Null)
          Fail(Path(), "not a RationalTime object");
        break;
      case Kind::Own:
        if (kind == ValueKind::String) {
          if (key == "markerID") m_frames[m_frames.size() - 3].marker.markerID = m_text;
          else if (key == "markerType") m_frames[m_frames.size() - 3].ownMarkerType = m_text;
          else if (key == "trackType") m_frames[m_frames.size() - 3].ownTrackType = m_text;
        } else if (kind == ValueKind::Number && m_integer) {
          if (key == "startRateNum") m_frames[m_frames.size() - 3].ownNumerator = m_integerValue;
          else if (key == "startRateDen") m_frames[m_frames.size() - 3].ownDenominator = m_integerValue;
        }
        break;
      default:
        break;
    }
    if (top.array) ++top.index;
  }

  void Close() {
    Frame frame = std::move(m_frames.back());
    m_frames.pop_back();
    switch (frame.kind) {
      case Kind::Item:
        CloseItem(frame);
        break;
      case Kind::Marker:
        CloseMarker(frame);
        break;
      case Kind::Time:
        m_frames.back().range.present = true;
        if (m_frames.back().key == "start_time") {
          m_frames.back().range.start = frame.time;
          m_frames.back().range.hasStart = true;
        } else {
          m_frames.back().range.duration = frame.time;
          m_frames.back().range.hasDuration = true;
        }
        if (!frame.time.hasRate) Fail(FramePath() + frame.segment + "/rate", "missing or not a number");
        if (!frame.time.hasValue) Fail(FramePath() + frame.segment + "/value", "missing or not a number");
        break;
      case Kind::Range: {
        if (!frame.range.hasStart || !frame.range.hasDuration)
          Fail(FramePath() + frame.segment, "TimeRange without start_time and duration");
        frame.range.present = true;
        Frame& owner = m_frames.back();
        if (owner.kind == Kind::Reference) owner.range = frame.range;
        else owner.source = frame.range;
        // Checked now, where the path is known; used when the owner closes.
        Ticks(frame.range.start, FramePath() + frame.segment + "/start_time", false);
        Ticks(frame.range.duration, FramePath() + frame.segment + "/duration", owner.kind == Kind::Marker);
        break;
      }
      case Kind::Reference: {
        Frame& owner = m_frames.back();
        if (owner.kind == Kind::References) {
          // media_references -> the item holding them
          Frame& item = m_frames[m_frames.size() - 2];
          if (frame.range.present) item.references.emplace_back(frame.segment.substr(1), frame.range);
        } else if (owner.kind == Kind::Item && frame.range.present) {
          owner.oldReference = frame.range;
        }
        break;
      }
      case Kind::Own:
        break;
      default:
        break;
    }
    if (!m_frames.empty()) {
      Frame& parent = m_frames.back();
      if (parent.array) ++parent.index;
    }
  }

  // A RationalTime in ticks at its rate. An infinite value is kInfinite
  // (a marker's duration: open, 0); NaN is refused.
  struct TickTime {
    Wide ticks = 0;
    FrameRate rate = interchange::kTickRate;
  };
  TickTime Ticks(const RawTime& time, const std::string& path, bool markerDuration) const {
    TickTime out;
    if (!interchange::RateFromDouble(time.rate, &out.rate)) Fail(path + "/rate", "not a positive rate");
    if (std::isnan(time.value)) {
      if (markerDuration) return out;
      Fail(path + "/value", "not a number (NaN)");
    }
    if (std::isinf(time.value)) {
      if (!markerDuration) out.ticks = time.value > 0 ? kInfinite : -kInfinite;
      return out;
    }
    std::int64_t ticks = 0;
    if (!interchange::TicksFromRationalTime(time.value, out.rate, &ticks)) Fail(path + "/value", "time out of range");
    out.ticks = ticks;
    return out;
  }

  // Adds `shift` to the places of markers [begin, end).
  void Shift(std::size_t begin, std::size_t end, Wide shift) {
    if (shift == 0) return;
    for (std::size_t i = begin; i < end; ++i) {
      Wide& start = m_pending[i].start;
      start += shift;
      // Kept far from the int128 limits: every step adds less than 2^101.
      if (start > 8 * kInfinite) start = 8 * kInfinite;
      if (start < -8 * kInfinite) start = -8 * kInfinite;
    }
  }

  void CloseItem(Frame& item) {
    const std::string path = FramePath() + item.segment;
    if (!item.hasSchema) Fail(path + "/OTIO_SCHEMA", "missing or not a text");
    const bool root = m_frames.size() == 1;
    if (root) {
      if (item.schema == "Timeline") {
        if (item.children.empty()) Fail("/tracks", "timeline without a tracks stack");
        return;  // the tracks stack's markers are on the timeline's time line already
      }
      if (!IsItem(item.schema)) Fail("/OTIO_SCHEMA", "not a timeline: " + interchange::Quote(item.schema));
    }
    Child self;
    self.markerBegin = item.markerBegin;
    self.item = IsItem(item.schema);
    if (!self.item) {
      // A transition, an effect or a schema of no item: no time, no markers.
      markers.resize(item.markerBegin);
      m_pending.resize(item.markerBegin);
      self.markerEnd = item.markerBegin;
      ReportToParent(self);
      return;
    }
    // The trimmed range: source_range, else a clip's active media's.
    const RawRange* trimmed = item.source.present ? &item.source : nullptr;
    if (!trimmed && item.schema == "Clip") {
      for (const auto& [key, range] : item.references)
        if (key == item.activeKey) trimmed = &range;
      if (!trimmed && item.oldReference.present) trimmed = &item.oldReference;
    }
    Wide trimmedStart = 0, duration = 0;
    if (trimmed) {
      trimmedStart = Ticks(trimmed->start, path + "/source_range/start_time", false).ticks;
      duration = Ticks(trimmed->duration, path + "/source_range/duration", false).ticks;
    }
    const bool track = item.schema == "Track", stack = item.schema == "Stack";
    Wide cursor = 0, longest = 0;
    for (const Child& child : item.children) {
      if (!child.item) continue;
      if (track) {
        Shift(child.markerBegin, child.markerEnd, cursor);
        cursor += child.duration;
        if (cursor > 8 * kInfinite) cursor = 8 * kInfinite;
      } else if (stack) {
        longest = std::max(longest, child.duration);
      }
    }
    if (!trimmed) duration = track ? cursor : stack ? longest : 0;
    self.duration = duration;
    self.markerEnd = markers.size();
    Shift(item.markerBegin, self.markerEnd, -trimmedStart);
    ReportToParent(self);
  }

  void ReportToParent(const Child& child) {
    Frame& parent = m_frames.back();
    if (parent.kind == Kind::Children) {
      m_frames[m_frames.size() - 2].children.push_back(child);
    } else if (parent.kind == Kind::Item) {  // a Timeline's tracks
      parent.children.push_back(child);
    }
  }

  void CloseMarker(Frame& frame) {
    const std::string path = FramePath() + frame.segment;
    if (!frame.hasSchema) Fail(path + "/OTIO_SCHEMA", "missing or not a text");
    if (frame.schema != "Marker") Fail(path + "/OTIO_SCHEMA", "not a Marker");
    if (!frame.source.present) Fail(path + "/marked_range", "missing");
    const TickTime start = Ticks(frame.source.start, path + "/marked_range/start_time", false);
    const TickTime duration = Ticks(frame.source.duration, path + "/marked_range/duration", true);
    if (start.ticks >= kInfinite || start.ticks <= -kInfinite)
      Fail(path + "/marked_range/start_time/value", "time out of range");
    InterchangeMarker out = std::move(frame.marker);
    out.duration = static_cast<std::int64_t>(duration.ticks);
    const std::string& type = !frame.ownMarkerType.empty() ? frame.ownMarkerType : frame.ownTrackType;
    if (!type.empty()) out.type = type;
    if (out.type.empty()) out.type = interchange::MarkerTypeOfColor("");
    Pending pending;
    pending.start = start.ticks;
    pending.rates[0] = frame.ownNumerator > 0 && frame.ownDenominator > 0
                           ? FrameRate{frame.ownNumerator, frame.ownDenominator}
                           : FrameRate{0, 0};
    pending.rates[1] = start.rate;
    pending.rates[2] = duration.rate;
    pending.offset = Offset();
    if (markers.size() >= InterchangeImport::kMaxMarkers) Fail(path, "more than 1000000 markers");
    markers.push_back(std::move(out));
    m_pending.push_back(pending);
  }
};

// The deepest nesting of arrays and objects in a JSON text (strings
// skipped), so that a deep document is refused before it is read.
std::size_t NestingDepth(const std::string& text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

template <typename Handler>
void Parse(Handler& handler, rapidjson::InsituStringStream& stream) {
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, handler);
  if (result.IsError())
    interchange::ImportError("JSON byte " + std::to_string(result.Offset()),
                             std::string("parse error: ") + rapidjson::GetParseError_En(result.Code()));
}

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadOTIO(const std::string& text) {
  interchange::CheckInputSize(text, "JSON /");
  if (NestingDepth(text) > kMaxDepth) interchange::ImportError("JSON /", "nested deeper than 64 levels");
  // rapidjson reads up to a NUL: a NUL outside a string is a syntax error
  // at its byte, not the end of the text.
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    // Inside a string a raw control character is refused by JSON too.
    interchange::ImportError("JSON byte " + std::to_string(nul), "parse error: a NUL byte in the text");
  }
  // Each pass parses its own copy (the text and a NUL, no more): parsing in
  // place changes the strings.
  auto copyOf = [&text] {
    std::vector<char> copy;
    copy.reserve(text.size() + 1);
    copy.assign(text.begin(), text.end());
    copy.push_back('\0');
    return copy;
  };
  std::size_t count = 0;
  {
    std::vector<char> copy = copyOf();
    MarkerCounter counter;
    rapidjson::InsituStringStream stream(copy.data());
    Parse(counter, stream);
    count = counter.count;
  }
  if (count > kMaxMarkers) interchange::ImportError("JSON /", "more than 1000000 markers");
  std::vector<char> copy = copyOf();
  rapidjson::InsituStringStream stream(copy.data());
  Reader reader(stream, count);
  Parse(reader, stream);
  reader.Finish();
  return std::move(reader.markers);
}

}  // namespace qelchrono
