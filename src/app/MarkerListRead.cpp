#include <qelchrono/MarkerList.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <tuple>

#include <qelchrono/MarkerFileKind.h>
#include <qelchrono/TimeText.h>
#include <qelcore/Guid.h>
#include <qelcore/Serialization.h>
#include <nlohmann/json.hpp>
#include "app/XmpText.h"

namespace qelchrono {
namespace {

using Json = nlohmann::json;

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Json::parse with the nesting bound every JSON reader keeps: a marker list
// is a few levels deep, and copying or walking a tree of a million levels
// would overflow the stack.
Json ParseBounded(const std::string& text) {
  return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
      if (depth >= qelcore::serialization::kMaxJSONDepth)
        throw Json::other_error::create(
            599, "JSON nested deeper than " + std::to_string(qelcore::serialization::kMaxJSONDepth) + " levels",
            nullptr);
    return true;
  });
}

// Keys of the two forms a marker list comes in; a key of a collected record
// that says nothing about the marker itself is known but unused.
const std::vector<std::string>& MarkerKeys() {
  static const std::vector<std::string> kKeys = {
      "markerID", "name",    "comment",     "type",     "startTime", "duration",  "location", "target",
      "cuePointType", "speaker", "probability", "cuePoints", "trackName", "trackType", "trackRate", "file"};
  return kKeys;
}
const std::vector<std::string>& RecordOnlyKeys() {
  static const std::vector<std::string> kKeys = {
      "form", "key", "containingInstanceID", "startRateNum", "startRateDen", "durationRateNum", "durationRateDen",
      "clippedStart", "clippedDuration", "partMapping", "markerType", "componentInstanceID", "keywords"};
  return kKeys;
}
bool Known(const std::string& key) {
  const auto& a = MarkerKeys();
  const auto& b = RecordOnlyKeys();
  return std::find(a.begin(), a.end(), key) != a.end() || std::find(b.begin(), b.end(), key) != b.end() ||
         key == "start" || key == "end";
}
std::string KnownMarkerKeys() {
  std::string text;
  for (const auto& key : MarkerKeys()) text += (text.empty() ? "" : ", ") + key;
  return text + "; start and end in seconds or time texts";
}

// Keys and column names as people write them: in any case, with or without
// "_", "-" or spaces between the words ("Start Time", "start_time"), and the
// names other programs and the Python API use for the same fields.
std::string CanonicalKey(const std::string& key) {
  std::string folded;
  for (char c : key) {
    if (c == '_' || c == '-' || c == ' ') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  static const std::map<std::string, std::string> kAliases = {
      {"id", "markerID"},       {"title", "name"},         {"label", "name"},       {"description", "comment"},
      {"note", "comment"},      {"notes", "comment"},      {"comments", "comment"},  {"timecode", "start"},      {"kind", "type"},        {"time", "start"},
      {"position", "start"},    {"in", "start"},           {"length", "duration"},  {"endtime", "end"},
      {"out", "end"},           {"cuepoint", "cuePoints"},
  };
  if (auto alias = kAliases.find(folded); alias != kAliases.end()) return alias->second;
  for (const auto* keys : {&MarkerKeys(), &RecordOnlyKeys()}) {
    for (const std::string& known : *keys) {
      std::string knownFolded;
      for (char c : known) knownFolded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      if (knownFolded == folded) return known;
    }
  }
  if (folded == "start" || folded == "end") return folded;
  return key;  // unknown: kept as written, for the note
}

// Texts are taken whole or refused here, where the file and record are
// known: invalid UTF-8, a NUL ("\u0000" in JSON) or another control
// character XMP cannot hold.
void CheckText(const std::string& text, const std::string& key) {
  const XmpTextFault fault = FirstXmpTextFault(text);
  if (fault != XmpTextFault::kNone) throw RecordError("'" + key + "' " + XmpTextFaultText(fault));
}

std::string Checked(std::string text, const std::string& key) {
  CheckText(text, key);
  return text;
}

// The same object under the canonical keys; two keys naming one field are
// refused rather than one silently winning.
Json Canonical(const Json& object) {
  Json canonical = Json::object();
  std::map<std::string, std::string> writtenAs;
  for (const auto& item : object.items()) {
    const std::string key = CanonicalKey(item.key());
    auto [previous, fresh] = writtenAs.emplace(key, item.key());
    if (!fresh)
      throw RecordError("'" + previous->second + "' and '" + item.key() + "' both name the field '" + key + "'");
    canonical[key] = item.value();
  }
  return canonical;
}

// Below this many ticks (about 4 microseconds) a whole number in a tick
// field is far more likely seconds typed by hand than a time a program wrote.
constexpr std::int64_t kSmallestTypedTicks = 1000000;

// How the row's times read. The round-trip form (a row with startTime,
// clippedStart or clippedDuration: what `markers`/`collect --format
// json|csv` write) holds ticks as whole numbers; any other row holds times
// as people type them, where a bare number is seconds.
struct TimeContext {
  bool roundTrip = false;
  // A row the writers wrote (a collected record, or a row with every field
  // the marker writers always write) is taken exactly; in any other row a
  // tiny whole number is refused as a likely typing slip.
  bool written = false;
  TimeTextRates rates;  // for timecode without "@rate"
};

std::int64_t SecondsToTicks(const std::string& text, const std::string& key, const TimeContext& context) {
  try {
    return ParseTimeText(text, context.rates).ticks;
  } catch (const TimeSyntaxError& e) {
    throw RecordError("'" + key + "': bad time '" + text + "': " + e.what());
  }
}

std::int64_t TickInteger(std::int64_t ticks, const std::string& key, const TimeContext& context) {
  if (context.written || ticks == 0 || ticks <= -kSmallestTypedTicks || ticks >= kSmallestTypedTicks) return ticks;
  const std::string n = std::to_string(ticks);
  throw RecordError("'" + key + "': " + n + " would be " + n + " ticks (254016000000 a second); write " + n +
                    "s for seconds or " + n + "t for ticks" +
                    (key == "startTime" ? ", or name the field 'start' to give seconds" : ""));
}

std::int64_t TimeOf(const Json& value, const std::string& key, const TimeContext& context) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    throw RecordError("'" + key + "': " + value.dump() + (context.roundTrip ? " ticks" : "") + " is out of range");
  if (value.is_number_integer()) {
    if (context.roundTrip) return TickInteger(value.get<std::int64_t>(), key, context);
    return SecondsToTicks(value.dump(), key, context);
  }
  if (value.is_number_float()) return SecondsToTicks(value.dump(), key, context);
  if (value.is_string()) return SecondsToTicks(value.get<std::string>(), key, context);
  throw RecordError("'" + key + "' must be a number or a time text");
}

std::string TextOf(const Json& value, const std::string& key) {
  if (!value.is_string()) throw RecordError("'" + key + "' must be a string");
  return value.get<std::string>();
}

std::int64_t IntegerOf(const Json& value, const std::string& key) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.empty()) return 0;
    try {
      std::size_t used = 0;
      const long long number = std::stoll(text, &used);
      if (used == text.size()) return number;
    } catch (const std::exception&) {
    }
  }
  throw RecordError("'" + key + "' must be an integer");
}

const Json* Member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The marker writers write every one of these keys in every row (the track
// keys only when the tracks are known); a hand-written list rarely has them
// all, and an edited export keeps them.
bool WrittenByTheWriters(const Json& object) {
  static const char* const kAlwaysWritten[] = {"markerID", "name",         "comment", "type",
                                               "startTime", "duration",    "location", "target",
                                               "cuePointType", "speaker", "probability", "cuePoints"};
  for (const char* key : kAlwaysWritten)
    if (!Member(object, key)) return false;
  return true;
}

// Collects the input's tracks and its notes while the records are read.
class Reader {
 public:
  Reader(std::string name, TimeTextRates rates) : m_name(std::move(name)), m_rates(std::move(rates)) {}

  // Adds the marker of one JSON object (CSV rows are made objects first).
  void Add(const Json& given) {
    if (!given.is_object()) throw RecordError("a marker must be a JSON object");
    const Json object = Canonical(given);
    const bool record = object.contains("form");
    if (record && Member(object, "form")->is_string() &&
        Member(object, "form")->get<std::string>() == "ComponentMetadataReportback") {
      ++m_skippedComponents;
      return;
    }
    for (const auto& item : object.items())
      if (!Known(item.key()) && m_ignored.insert(item.key()).second)
        m_input.notes.push_back(m_name + ": ignoring unknown key '" + item.key() + "' (known: " + KnownMarkerKeys() +
                                ")");

    std::string markerID;
    if (const Json* id = Member(object, "markerID")) markerID = Checked(TextOf(*id, "markerID"), "markerID");
    auto text = [&](const char* key) {
      const Json* value = Member(object, key);
      return value ? Checked(TextOf(*value, key), key) : std::string();
    };
    std::vector<XMPCuePointParam> cues;
    if (const Json* value = Member(object, "cuePoints")) cues = CuePoints(*value);

    std::string trackName, trackType;
    if (const Json* value = Member(object, "trackName")) trackName = Checked(TextOf(*value, "trackName"), "trackName");
    if (const Json* value = Member(object, "trackType")) trackType = Checked(TextOf(*value, "trackType"), "trackType");
    FrameRate rate;
    bool namesTrack = Member(object, "trackName") || Member(object, "trackType");
    std::int64_t start = 0, duration = 0;
    std::string type;
    TimeContext times;
    times.rates = m_rates;
    times.roundTrip = record || Member(object, "startTime") || Member(object, "clippedStart") ||
                      Member(object, "clippedDuration");
    times.written = record || WrittenByTheWriters(object);
    if (Member(object, "startTime") || Member(object, "start") || Member(object, "clippedStart")) ++m_timed;
    if (record) {
      // The reported marker on the collecting document's time line.
      if (const Json* value = Member(object, "clippedStart")) start = TimeOf(*value, "clippedStart", times);
      if (const Json* value = Member(object, "clippedDuration")) duration = TimeOf(*value, "clippedDuration", times);
      if (duration < 0 && duration != INT64_MIN) {  // a reversed marker runs back from its start
        start += duration;
        duration = -duration;
      }
      type = text("markerType");
      if (type.empty()) type = Checked(trackType, "markerType");
      const Json* num = Member(object, "startRateNum");
      const Json* den = Member(object, "startRateDen");
      if (num && den) rate = FrameRate{IntegerOf(*num, "startRateNum"), IntegerOf(*den, "startRateDen")};
    } else {
      type = text("type");
      if (const Json* value = Member(object, "trackRate")) {
        const std::string rateText = TextOf(*value, "trackRate");
        namesTrack = true;
        if (!rateText.empty()) {
          try {
            rate = ParseFrameRate(rateText);
          } catch (const TimeSyntaxError& e) {
            throw RecordError(std::string("'trackRate': ") + e.what());
          }
        }
      }
      // A timecode without "@rate" counts frames of the row's own track.
      if (rate.IsSet()) times.rates.trackRate = rate;
      if (Member(object, "startTime") && Member(object, "start"))
        throw RecordError("'startTime' (ticks) and 'start' (seconds) both give the start");
      if (const Json* value = Member(object, "startTime")) start = TimeOf(*value, "startTime", times);
      // start and end are never the writers' keys: always times as typed.
      TimeContext typed = times;
      typed.roundTrip = typed.written = false;
      if (const Json* value = Member(object, "start")) start = TimeOf(*value, "start", typed);
      if (const Json* value = Member(object, "duration")) duration = TimeOf(*value, "duration", times);
      if (const Json* value = Member(object, "end")) {
        if (Member(object, "duration")) throw RecordError("'end' and 'duration' both give the length");
        const std::int64_t end = TimeOf(*value, "end", typed);
        if (end < start) throw RecordError("'end' is before the start");
        duration = end == INT64_MAX ? INT64_MAX : end - start;
      }
    }
    if (duration < 0) throw RecordError("'duration' must not be negative");
    if (!rate.IsSet()) rate = FrameRate{};
    // A marker without an ID gets a new one, as a new Marker would.
    if (markerID.empty()) markerID = qelcore::utility::Guid::CreateUnique().AsUTF8String();
    m_input.markers.emplace_back(text("name"), text("comment"), start, 0, 0, duration, 0, 0, std::move(type),
                                 text("location"), text("target"), text("cuePointType"), std::move(cues),
                                 text("speaker"), text("probability"), std::move(markerID), nullptr);
    m_input.trackOf.push_back(namesTrack ? TrackIndex(trackName, trackType, rate) : -1);
  }

  MarkerListInput Finish() {
    // A list whose rows all lack a time would put every marker at 0.
    if (!m_input.markers.empty() && m_timed == 0)
      throw InputError(m_name + ": no marker has a time: give each a startTime (ticks, as the writers do) or a "
                                "start (seconds or a time text such as 2.5, 1:30, 00:00:03:12, 90s, 1200t)");
    if (const std::size_t untimed = m_input.markers.size() - m_timed)
      m_input.notes.push_back(m_name + ": " + std::to_string(untimed) + " of " +
                              std::to_string(m_input.markers.size()) + " markers give no start and are put at 0");
    if (m_skippedComponents)
      m_input.notes.push_back(m_name + ": skipped " + std::to_string(m_skippedComponents) +
                              " document and ingredient records (only markers are set)");
    return std::move(m_input);
  }

 private:
  static std::vector<XMPCuePointParam> CuePoints(const Json& value) {
    if (!value.is_array()) throw RecordError("'cuePoints' must be an array of [key, value] pairs");
    std::vector<XMPCuePointParam> cues;
    for (const auto& pair : value) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        throw RecordError("each cue point must be a [key, value] pair of strings");
      cues.emplace_back(Checked(pair[0].get<std::string>(), "cuePoints"), Checked(pair[1].get<std::string>(), "cuePoints"));
    }
    return cues;
  }

  int TrackIndex(const std::string& name, const std::string& type, FrameRate rate) {
    const auto key = std::make_tuple(name, type, rate.numerator, rate.denominator);
    auto known = m_trackIndex.find(key);
    if (known != m_trackIndex.end()) return known->second;
    const int index = static_cast<int>(m_input.tracks.size());
    m_input.tracks.push_back(MarkerTrack{name, type, rate});
    m_trackIndex.emplace(key, index);
    return index;
  }

  std::string m_name;
  TimeTextRates m_rates;
  std::size_t m_timed = 0;  // markers whose row gives a start
  MarkerListInput m_input;
  std::set<std::string> m_ignored;
  std::map<std::tuple<std::string, std::string, std::int64_t, std::int64_t>, int> m_trackIndex;
  std::size_t m_skippedComponents = 0;
};

MarkerListInput ParseJson(const std::string& text, const std::string& name, const TimeTextRates& rates) {
  Reader reader(name, rates);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '[') {
    Json all;
    try {
      all = ParseBounded(text);
    } catch (const Json::exception& e) {
      throw InputError(name + ": bad JSON: " + e.what());
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      try {
        reader.Add(all[i]);
      } catch (const RecordError& e) {
        throw InputError(name + ": marker " + std::to_string(i + 1) + ": " + e.what());
      }
    }
    return reader.Finish();
  }
  // JSON Lines: one object a line, blank lines allowed.
  std::size_t lineNo = 0, pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    ++lineNo;
    pos = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      reader.Add(ParseBounded(line));
    } catch (const Json::exception& e) {
      throw InputError(name + ": line " + std::to_string(lineNo) + ": bad JSON: " + e.what());
    } catch (const RecordError& e) {
      throw InputError(name + ": line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return reader.Finish();
}

// RFC 4180 records: quoted fields may hold commas, quotes ("") and line breaks.
std::vector<std::vector<std::string>> ReadCsv(std::string_view text, const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, fieldStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"' && field.empty() && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      fieldStarted = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      field.clear();
      fieldStarted = false;
      if (!(row.size() == 1 && row[0].empty())) rows.push_back(row);
      row.clear();
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (quoted) throw InputError(name + ": csv: a quoted field is not closed");
  if (fieldStarted || !row.empty() || !field.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// Columns whose whole numbers are ticks in the round-trip form.
bool IsTickColumn(const std::string& column) {
  return column == "startTime" || column == "duration" || column == "clippedStart" || column == "clippedDuration";
}

bool IsWholeNumber(const std::string& cell) {
  const std::size_t digits = cell[0] == '-' ? 1 : 0;
  return cell.size() > digits && cell.find_first_not_of("0123456789", digits) == std::string::npos;
}

MarkerListInput ParseCsv(const std::string& text, const std::string& name, const TimeTextRates& rates) {
  auto rows = ReadCsv(text, name);
  if (rows.empty()) return {};
  std::vector<std::string> header = rows.front();
  std::map<std::string, std::string> writtenAs;
  for (std::string& column : header) {
    const std::string given = column;
    column = CanonicalKey(column);
    if (column.empty()) continue;  // a spreadsheet's unnamed trailing columns
    auto [previous, fresh] = writtenAs.emplace(column, given);
    if (!fresh)
      throw InputError(name + ": csv: the columns '" + previous->second + "' and '" + given +
                       "' both name the field '" + column + "'");
  }
  if (std::none_of(header.begin(), header.end(), Known))
    throw InputError(name + ": csv: no known column in the header (known: " + KnownMarkerKeys() + ")");
  const bool roundTrip = std::any_of(header.begin(), header.end(), [](const std::string& column) {
    return column == "startTime" || column == "clippedStart" || column == "clippedDuration";
  });
  Reader reader(name, rates);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() != header.size())
      throw InputError(name + ": csv record " + std::to_string(r) + ": " + std::to_string(rows[r].size()) +
                       " fields, the header has " + std::to_string(header.size()));
    Json object = Json::object();
    for (std::size_t c = 0; c < header.size(); ++c) {
      const std::string& column = header[c];
      const std::string& cell = rows[r][c];
      if (IsTickColumn(column) || column == "start" || column == "end") {
        // Whole numbers in the writers' tick columns are ticks (checked as
        // JSON integers are); every other time is a time text.
        if (cell.empty()) continue;
        if (roundTrip && IsTickColumn(column) && IsWholeNumber(cell)) {
          try {
            object[column] = std::stoll(cell);
          } catch (const std::out_of_range&) {
            throw InputError(name + ": csv record " + std::to_string(r) + ": '" + column + "': " + cell +
                             " is out of range");
          }
        } else {
          object[column] = cell;
        }
      } else if (column == "cuePoints") {
        if (cell.empty()) continue;
        try {
          object[column] = ParseBounded(cell);
        } catch (const Json::exception&) {
          throw InputError(name + ": csv record " + std::to_string(r) + ": 'cuePoints' is not JSON");
        }
      } else if (column != "keywords") {
        object[column] = cell;
      }
    }
    try {
      reader.Add(object);
    } catch (const RecordError& e) {
      throw InputError(name + ": csv record " + std::to_string(r) + ": " + e.what());
    }
  }
  return reader.Finish();
}

}  // namespace

MarkerListInput ReadMarkerList(std::string_view input, const std::string& displayName) {
  return ReadMarkerList(input, displayName, TimeTextRates{});
}

MarkerListInput ReadMarkerList(std::string_view input, const std::string& displayName, const TimeTextRates& rates) {
  // A media file, an FFmpeg metadata file or an XMP packet is said to be one,
  // not read as a CSV without a known column.
  const MarkerFileType source = DetectMarkerFile(input);
  if (source.kind != MarkerFileKind::kMarkerList) throw InputError(NotAMarkerListMessage(source, displayName));
  // Spreadsheets start their UTF-8 files with a byte-order mark.
  const std::string_view bom = "\xEF\xBB\xBF";
  const std::string text(input.substr(0, bom.size()) == bom ? input.substr(bom.size()) : input);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  if (text[first] == '[' || text[first] == '{') return ParseJson(text, displayName, rates);
  return ParseCsv(text, displayName, rates);
}

}  // namespace qelchrono
