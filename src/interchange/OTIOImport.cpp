// OpenTimelineIO JSON markers on the timeline's time line. Every item's
// markers are in its own (source) time; an item's time maps into its
// parent's through its range_in_parent: in a Track the durations of the
// items before it (transitions take no time), in a Stack 0, less the start
// of its trimmed range (source_range, else its media's available range).

#include <qelchrono/InterchangeImport.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "interchange/Composition.h"
#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

using nlohmann::json;
using interchange::FrameRate;

struct Time {
  std::int64_t ticks = 0;
  FrameRate rate = interchange::kTickRate;
};

class Reader {
 public:
  std::vector<InterchangeMarker> markers;

  void Timeline(const json& root) {
    if (!root.is_object()) interchange::ImportError("JSON /", "not an object");
    const std::string schema = Schema(root, "");
    if (schema == "Timeline") {
      const json* tracks = Find(root, "tracks");
      if (!tracks || !tracks->is_object()) interchange::ImportError("JSON /tracks", "timeline without a tracks stack");
      Item(*tracks, "/tracks", 0, 0);
      return;
    }
    if (schema == "Stack" || schema == "Track" || schema == "Clip" || schema == "Gap") {
      Item(root, "", 0, 0);
      return;
    }
    interchange::ImportError("JSON /OTIO_SCHEMA", "not a timeline: " + interchange::Quote(schema));
  }

 private:
  static const json* Find(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
  }

  // "Clip" of "Clip.2".
  static std::string Schema(const json& object, const std::string& path) {
    const json* schema = Find(object, "OTIO_SCHEMA");
    if (!schema || !schema->is_string()) interchange::ImportError("JSON " + path + "/OTIO_SCHEMA", "missing or not a text");
    const std::string text = schema->get<std::string>();
    return text.substr(0, text.find('.'));
  }

  static double Number(const json& object, const char* key, const std::string& path) {
    const json* value = Find(object, key);
    if (!value || !value->is_number()) interchange::ImportError("JSON " + path + "/" + key, "missing or not a number");
    return value->get<double>();
  }

  static std::string Text(const json& object, const char* key, const std::string& path) {
    const json* value = Find(object, key);
    if (!value) return "";
    if (!value->is_string()) interchange::ImportError("JSON " + path + "/" + key, "not a text");
    return value->get<std::string>();
  }

  static Time RationalTime(const json& object, const std::string& path) {
    if (!object.is_object()) interchange::ImportError("JSON " + path, "not a RationalTime object");
    Time time;
    const double rate = Number(object, "rate", path);
    if (!interchange::RateFromDouble(rate, &time.rate)) interchange::ImportError("JSON " + path + "/rate", "not a positive rate");
    const double value = Number(object, "value", path);
    if (!interchange::TicksFromRationalTime(value, time.rate, &time.ticks))
      interchange::ImportError("JSON " + path + "/value", "time out of range");
    return time;
  }

  // A TimeRange: start and duration.
  static std::pair<Time, Time> Range(const json& object, const std::string& path) {
    if (!object.is_object()) interchange::ImportError("JSON " + path, "not a TimeRange object");
    const json* start = Find(object, "start_time");
    const json* duration = Find(object, "duration");
    if (!start || !duration) interchange::ImportError("JSON " + path, "TimeRange without start_time and duration");
    return {RationalTime(*start, path + "/start_time"), RationalTime(*duration, path + "/duration")};
  }

  // The range an item shows of its own time: source_range, else (clips)
  // the active media reference's available range; null when neither.
  static const json* TrimmedRange(const json& item, const std::string& schema) {
    if (const json* range = Find(item, "source_range")) return range;
    if (schema != "Clip") return nullptr;
    const json* reference = Find(item, "media_reference");
    if (const json* references = Find(item, "media_references")) {
      const std::string key = item.contains("active_media_reference_key") &&
                                      item["active_media_reference_key"].is_string()
                                  ? item["active_media_reference_key"].get<std::string>()
                                  : "DEFAULT_MEDIA";
      reference = references->is_object() ? Find(*references, key.c_str()) : nullptr;
    }
    if (!reference || !reference->is_object()) return nullptr;
    return Find(*reference, "available_range");
  }

  // How long an item lasts in its parent, in ticks.
  std::int64_t Duration(const json& item, const std::string& path, std::size_t depth) {
    const std::string schema = Schema(item, path);
    if (const json* range = TrimmedRange(item, schema)) return Range(*range, path + "/source_range").second.ticks;
    if (schema != "Track" && schema != "Stack") return 0;
    const json* children = Find(item, "children");
    if (!children) return 0;
    if (!children->is_array()) interchange::ImportError("JSON " + path + "/children", "not an array");
    if (depth > InterchangeImport::kMaxDepth) interchange::ImportError("JSON " + path, "nested too deeply");
    ticks::Wide total = 0;
    for (std::size_t i = 0; i < children->size(); ++i) {
      const json& child = (*children)[i];
      const std::string childPath = path + "/children/" + std::to_string(i);
      if (!child.is_object()) interchange::ImportError("JSON " + childPath, "not an object");
      const std::string childSchema = Schema(child, childPath);
      if (childSchema == "Transition" || !IsItem(childSchema)) continue;
      const std::int64_t length = Duration(child, childPath, depth + 1);
      total = schema == "Track" ? total + length : std::max<ticks::Wide>(total, length);
    }
    return ticks::Clamped(total);
  }

  static bool IsItem(const std::string& schema) {
    return schema == "Clip" || schema == "Gap" || schema == "Track" || schema == "Stack";
  }

  // `placed` is where the item starts on the top time line; its markers sit
  // at placed + (their time - the start of its trimmed range).
  void Item(const json& item, const std::string& path, std::int64_t placed, std::size_t depth) {
    if (depth > InterchangeImport::kMaxDepth) interchange::ImportError("JSON " + path, "nested too deeply");
    const std::string schema = Schema(item, path);
    std::int64_t trimmedStart = 0;
    if (const json* range = TrimmedRange(item, schema)) trimmedStart = Range(*range, path + "/source_range").first.ticks;
    const ticks::Wide shift = static_cast<ticks::Wide>(placed) - trimmedStart;

    if (const json* list = Find(item, "markers")) {
      if (!list->is_array()) interchange::ImportError("JSON " + path + "/markers", "not an array");
      for (std::size_t i = 0; i < list->size(); ++i) Marker((*list)[i], path + "/markers/" + std::to_string(i), shift);
    }
    if (schema != "Track" && schema != "Stack") return;
    const json* children = Find(item, "children");
    if (!children) return;
    if (!children->is_array()) interchange::ImportError("JSON " + path + "/children", "not an array");
    ticks::Wide cursor = 0;
    for (std::size_t i = 0; i < children->size(); ++i) {
      const json& child = (*children)[i];
      const std::string childPath = path + "/children/" + std::to_string(i);
      if (!child.is_object()) interchange::ImportError("JSON " + childPath, "not an object");
      const std::string childSchema = Schema(child, childPath);
      if (!IsItem(childSchema)) continue;
      const std::int64_t childStart = ticks::Clamped(shift + (schema == "Track" ? cursor : 0));
      Item(child, childPath, childStart, depth + 1);
      if (schema == "Track") cursor += Duration(child, childPath, depth + 1);
    }
  }

  void Marker(const json& marker, const std::string& path, ticks::Wide shift) {
    if (!marker.is_object()) interchange::ImportError("JSON " + path, "not an object");
    if (Schema(marker, path) != "Marker") interchange::ImportError("JSON " + path + "/OTIO_SCHEMA", "not a Marker");
    const json* range = Find(marker, "marked_range");
    if (!range) interchange::ImportError("JSON " + path + "/marked_range", "missing");
    const auto [start, duration] = Range(*range, path + "/marked_range");
    InterchangeMarker out;
    out.name = Text(marker, "name", path);
    out.comment = Text(marker, "comment", path);
    const ticks::Wide top = shift + start.ticks;
    if (top > ticks::kInt64Max - 1 || top < -ticks::kInt64Max)
      interchange::ImportError("JSON " + path + "/marked_range", "time out of range");
    out.start = static_cast<std::int64_t>(top);
    out.duration = duration.ticks;
    out.type = interchange::MarkerTypeOfColor(Text(marker, "color", path));

    // What this library wrote beside the marker: its identity, type and rate.
    const json* metadata = Find(marker, "metadata");
    const json* own = metadata && metadata->is_object() ? Find(*metadata, "qelchrono") : nullptr;
    FrameRate ownRate{0, 0};
    if (own && own->is_object()) {
      auto text = [&](const char* key) {
        const json* value = Find(*own, key);
        return value && value->is_string() ? value->get<std::string>() : std::string();
      };
      auto integer = [&](const char* key, std::int64_t* value) {
        const json* field = Find(*own, key);
        if (!field || !field->is_number_integer()) return false;
        *value = field->get<std::int64_t>();
        return true;
      };
      out.markerID = text("markerID");
      const std::string type = !text("markerType").empty() ? text("markerType") : text("trackType");
      if (!type.empty()) out.type = type;
      std::int64_t numerator = 0, denominator = 0;
      if (integer("startRateNum", &numerator) && integer("startRateDen", &denominator) && numerator > 0 &&
          denominator > 0)
        ownRate = FrameRate{numerator, denominator};
    }
    // The first of the marker's rates both times are whole frames of, else
    // its first frame rate (the writer then keeps its times in ticks).
    FrameRate chosen = interchange::kTickRate;
    bool whole = false;
    for (const FrameRate& candidate : {ownRate, start.rate, duration.rate}) {
      if (candidate.numerator <= 0 || candidate == interchange::kTickRate) continue;
      const bool fits = interchange::IsWholeFrames(out.start, candidate) &&
                        interchange::IsWholeFrames(out.duration, candidate);
      if (fits && !whole) {
        chosen = candidate;
        whole = true;
      } else if (!whole && chosen == interchange::kTickRate) {
        chosen = candidate;
      }
    }
    out.rateNumerator = chosen.numerator;
    out.rateDenominator = chosen.denominator;
    interchange::AppendMarker(markers, std::move(out), "JSON " + path);
  }
};

// The deepest nesting of arrays and objects in a JSON text (strings
// skipped), so that a deep document is refused before it is built.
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

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadOTIO(const std::string& text) {
  if (text.size() > kMaxInputBytes) interchange::ImportError("JSON /", "file larger than 256 MiB");
  if (NestingDepth(text) > kMaxDepth) interchange::ImportError("JSON /", "nested deeper than 64 levels");
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& error) {
    std::string what = error.what();
    const std::size_t at = what.find("parse error");
    interchange::ImportError("JSON byte " + std::to_string(error.byte), what.substr(at == std::string::npos ? 0 : at));
  } catch (const json::exception& error) {
    // Numbers beyond a double, and the like.
    std::string what = error.what();
    const std::size_t at = what.find("] ");
    interchange::ImportError("JSON /", what.substr(at == std::string::npos ? 0 : at + 2));
  }
  Reader reader;
  try {
    reader.Timeline(root);
  } catch (const json::exception& error) {
    interchange::ImportError("JSON /", error.what());
  }
  return std::move(reader.markers);
}

}  // namespace qelchrono
