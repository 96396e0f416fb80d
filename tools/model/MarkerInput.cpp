/*
 * Turns the text of a marker list into Marker objects. ParseMarkerList looks at the first
 * character that is not white space and picks the JSON or the CSV reader. Both readers build a
 * JSON object per record and hand it to MarkerFromJson, so key and value rules live in one place.
 * Failures inside a record travel as RecordError, and the reader that knows the position turns
 * them into an InputError. One bad record therefore fails the whole list; no partial list is
 * returned.
 */
#include "model/MarkerInput.h"

#include <algorithm>
#include <iterator>

#include <qelcore/UTF.h>
#include <utf8.h>

#include "app/ToolError.h"
#include "timearg/TimeArgument.h"

namespace qelchrono::tool {
namespace {

using Json = nlohmann::json;

// Carries the reason alone, without file or position. ParseJson and ParseCsv catch it around each
// MarkerFromJson call and add both, so new callers must do the same.
struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Texts are taken whole or refused here, where the file and record are
// known: invalid UTF-8, or a NUL ("\u0000" in JSON), which XMP cannot hold.
void CheckText(const std::string& text, const std::string& key) {
  if (!utf8::is_valid(text.begin(), text.end())) throw RecordError("'" + key + "' is not valid UTF-8");
  if (text.find('\0') != std::string::npos) throw RecordError("'" + key + "' holds a NUL character");
}

Marker::UTF16String Utf16(const std::string& text, const std::string& key) {
  CheckText(text, key);
  return qelcore::utility::UTF8to16(text);
}

std::int64_t TimeOf(const Json& value, const std::string& key) {
  // Checked before the signed read below, which would wrap: 9223372036854775808 would come out
  // negative. The parser stores integers without a minus sign as unsigned, so this catches the
  // positive side.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    throw RecordError("'" + key + "': " + value.dump() + " ticks is out of range");
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string()) {
    try {
      return ParseTimeArgument(value.get<std::string>()).ticks;
    } catch (const TimeSyntaxError& e) {
      throw RecordError("'" + key + "': bad time '" + value.get<std::string>() + "': " + e.what());
    }
  }
  // Also reached by fractional numbers: 1.5 is neither an integer nor a text, while "1.5s" is a
  // text and is parsed above.
  throw RecordError("'" + key + "' must be a tick integer or a time text");
}

std::string TextOf(const Json& value, const std::string& key) {
  if (!value.is_string()) throw RecordError("'" + key + "' must be a string");
  return value.get<std::string>();
}

boost::shared_ptr<Marker> MarkerFromJson(const Json& object) {
  if (!object.is_object()) throw RecordError("a marker must be a JSON object");
  boost::shared_ptr<Marker> marker;
  // An empty markerID counts as missing, which is what an empty CSV cell produces; a markerID that
  // is not a string is an error.
  if (auto id = object.find("markerID"); id != object.end() && !TextOf(*id, "markerID").empty()) {
    CheckText(id->get<std::string>(), "markerID");
    marker = boost::shared_ptr<Marker>(new Marker(id->get<std::string>()));
  } else {
    marker = boost::shared_ptr<Marker>(new Marker());
  }
  // Values are applied key by key to a marker that already exists, so a key left out keeps what
  // the constructor set.
  for (const auto& [key, value] : object.items()) {
    if (key == "markerID") continue;
    if (key == "startTime") marker->SetStartTime(qelmediatypes::TickTime(TimeOf(value, key)));
    else if (key == "duration") marker->SetDuration(qelmediatypes::TickTime(TimeOf(value, key)));
    else if (key == "name") marker->SetName(Utf16(TextOf(value, key), key));
    else if (key == "comment") marker->SetComment(Utf16(TextOf(value, key), key));
    else if (key == "type") marker->SetType(Utf16(TextOf(value, key), key));
    else if (key == "location") marker->SetLocation(Utf16(TextOf(value, key), key));
    else if (key == "target") marker->SetTarget(Utf16(TextOf(value, key), key));
    else if (key == "cuePointType") marker->SetCuePointType(Utf16(TextOf(value, key), key));
    else if (key == "speaker") marker->SetSpeaker(Utf16(TextOf(value, key), key));
    else if (key == "probability") marker->SetProbability(Utf16(TextOf(value, key), key));
    else if (key == "cuePoints") {
      if (!value.is_array()) throw RecordError("'cuePoints' must be an array of [key, value] pairs");
      std::vector<CustomMarkerParam> cues;
      for (const auto& pair : value) {
        // The size is tested before pair[0] and pair[1] are read, because indexing a const JSON
        // array past its end is undefined.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
          throw RecordError("each cue point must be a [key, value] pair of strings");
        cues.emplace_back(Utf16(pair[0].get<std::string>(), "cuePoints"), Utf16(pair[1].get<std::string>(), "cuePoints"));
      }
      marker->SetCuePointList(std::move(cues));
    } else {
      throw RecordError("unknown key '" + key + "'");
    }
  }
  // Tested once all keys are applied, so it covers the tick and the text form of a duration alike.
  if (marker->GetDuration().GetTicks() < 0) throw RecordError("'duration' must not be negative");
  return marker;
}

MarkerList ParseJson(const std::string& text, const std::string& name) {
  MarkerList markers;
  std::size_t first = text.find_first_not_of(" \t\r\n");
  // An array is parsed as one text and may span lines, so its errors name the marker, counted from
  // 1. Anything else is taken line by line and its errors name the line.
  if (first != std::string::npos && text[first] == '[') {
    Json all;
    try {
      all = Json::parse(text);
    } catch (const Json::exception& e) {
      throw InputError(name + ": bad JSON: " + e.what());
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      try {
        markers.push_back(MarkerFromJson(all[i]));
      } catch (const RecordError& e) {
        throw InputError(name + ": marker " + std::to_string(i + 1) + ": " + e.what());
      }
    }
    return markers;
  }
  // JSON Lines: one object a line, blank lines allowed.
  std::size_t lineNo = 0, pos = 0;
  // The bound includes text.size(), so a text ending in a line break yields one last empty line,
  // skipped as blank. Without a final break, pos becomes size + 1 and the loop ends.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Counted before blank lines are skipped, so the number in a message matches the line in the
    // file.
    ++lineNo;
    pos = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      markers.push_back(MarkerFromJson(Json::parse(line)));
    } catch (const Json::exception& e) {
      throw InputError(name + ": line " + std::to_string(lineNo) + ": bad JSON: " + e.what());
    } catch (const RecordError& e) {
      throw InputError(name + ": line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return markers;
}

// RFC 4180 records: quoted fields may hold commas, quotes ("") and line breaks.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // fieldStarted tells a quoted empty field from one not begun. It stays true after the closing
  // quote, so a later quote in that field is kept as text instead of opening a new quoted part.
  bool quoted = false, fieldStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. The second one is
      // skipped so that it does not close the field.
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
      // CRLF is taken as one break; a CR alone also ends the record.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      field.clear();
      fieldStarted = false;
      // A record of one empty field is a blank line and is dropped, so the record numbers in
      // messages do not count blank lines.
      if (!(row.size() == 1 && row[0].empty())) rows.push_back(row);
      row.clear();
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (quoted) throw InputError(name + ": csv: a quoted field is not closed");
  // Finishes a last record that has no line break after it; a text ending in "a," still gets its
  // empty second field.
  if (fieldStarted || !row.empty() || !field.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

MarkerList ParseCsv(const std::string& text, const std::string& name) {
  auto rows = ReadCsv(text, name);
  if (rows.empty()) return {};
  const std::vector<std::string>& header = rows.front();
  const auto& known = MarkerCsvColumns();
  // Column names are checked before any record, so a misspelt one is reported once, against the
  // header.
  for (const auto& column : header)
    if (std::find(known.begin(), known.end(), column) == known.end())
      throw InputError(name + ": csv: unknown column '" + column + "'");
  MarkerList markers;
  // Row 0 is the header, so r counts data records from 1 and serves directly in the messages.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() != header.size())
      throw InputError(name + ": csv record " + std::to_string(r) + ": " + std::to_string(rows[r].size()) +
                       " fields, the header has " + std::to_string(header.size()));
    Json object = Json::object();
    for (std::size_t c = 0; c < header.size(); ++c) {
      const std::string& column = header[c];
      const std::string& cell = rows[r][c];
      if (column == "startTime" || column == "duration") {
        // An empty cell leaves the key out. A cell of digits and minus signs gets a "t" and stays
        // a text: 48 reaches ParseTimeArgument as "48t". Other cells, such as "1.5s", pass
        // unchanged.
        if (!cell.empty()) object[column] = cell.find_first_not_of("-0123456789") == std::string::npos
                                                 ? Json(cell + "t") : Json(cell);
      } else if (column == "cuePoints") {
        if (cell.empty()) continue;
        try {
          // Only the syntax is settled here; MarkerFromJson checks that the value is an array of
          // string pairs.
          object[column] = Json::parse(cell);
        } catch (const Json::exception&) {
          throw InputError(name + ": csv record " + std::to_string(r) + ": 'cuePoints' is not JSON");
        }
      } else {
        // Unlike times and cue points, an empty cell is passed on, so the marker's text is set to
        // empty.
        object[column] = cell;
      }
    }
    try {
      markers.push_back(MarkerFromJson(object));
    } catch (const RecordError& e) {
      throw InputError(name + ": csv record " + std::to_string(r) + ": " + e.what());
    }
  }
  return markers;
}

}  // namespace

MarkerList ParseMarkerList(const std::string& text, const std::string& displayName) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  // Empty or blank input is a valid list of no markers, not an error.
  if (first == std::string::npos) return {};
  if (text[first] == '[' || text[first] == '{') return ParseJson(text, displayName);
  return ParseCsv(text, displayName);
}

}  // namespace qelchrono::tool
