// Marker lists written as JSON Lines and CSV: the fields of
// VisitMarkerFields in order, times as tick integers.

#include <qelchrono/MarkerFields.h>

#include <charconv>
#include <cstdint>

#include <qelchrono/CollectedRecordJSON.h>

namespace qelchrono {
namespace {

// One marker as a JSON object: the fields of VisitMarkerFields in order.
struct MarkerJsonWriter {
  std::string& out;
  bool first = true;
  // Writes the comma before each key but the first, so no trailing comma needs removing. Names go
  // out unescaped, so they must not contain quotes or backslashes.
  void Key(const char* name) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
  }
  void Text(const char* name, const std::string& value) {
    Key(name);
    CollectedRecordJSON::AppendJSONString(out, value);
  }
  void Number(const char* name, std::int64_t value) {
    Key(name);
    // Large enough for any 64-bit value: the longest, the minimum, takes 20 characters with its
    // sign. to_chars adds no terminator, so its end pointer sets the length.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  void CuePoints(const char* name, const std::vector<std::pair<std::string, std::string>>& cues) {
    Key(name);
    AppendCuePointsJson(out, cues);
  }
};


// Writes one CSV row through the same three calls as the JSON writer. Field names are ignored, so
// a cell's column is set only by the order of the calls.
struct MarkerCsvWriter {
  std::string& out;
  std::string scratch;
  bool first = true;
  void Separate() {
    if (!first) out += ',';
    first = false;
  }
  void Text(const char*, const std::string& value) {
    Separate();
    CollectedRecordJSON::AppendCSVCell(out, value);
  }
  void Number(const char*, std::int64_t value) {
    Separate();
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  void CuePoints(const char*, const std::vector<std::pair<std::string, std::string>>& cues) {
    Separate();
    // Cue points fill a single cell. Their JSON holds commas and quotes, so it is built in scratch
    // first and then written through the cell writer.
    scratch.clear();
    AppendCuePointsJson(scratch, cues);
    CollectedRecordJSON::AppendCSVCell(out, scratch);
  }
};

// Takes the same calls as the row writer but puts down names in place of values.
struct HeaderWriter {
  std::string& out;
  bool first = true;
  void Name(const char* name) {
    if (!first) out += ',';
    first = false;
    out += name;
  }
  void Text(const char* name, const std::string&) { Name(name); }
  void Number(const char* name, std::int64_t) { Name(name); }
  void CuePoints(const char* name, const std::vector<std::pair<std::string, std::string>>&) { Name(name); }
};

}  // namespace

// Writes an array of pairs, such as [["key","value"]], and [] when there are no cues.
void AppendCuePointsJson(std::string& out, const std::vector<std::pair<std::string, std::string>>& cues) {
  out += '[';
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (i) out += ',';
    out += '[';
    CollectedRecordJSON::AppendJSONString(out, cues[i].first);
    out += ',';
    CollectedRecordJSON::AppendJSONString(out, cues[i].second);
    out += ']';
  }
  out += ']';
}

// Appends one line per marker. Tracks pair with markers by index; a marker past the end of tracks
// gets a null track.
void AppendMarkersJson(std::string& out, const std::vector<boost::shared_ptr<Marker>>& markers, const std::vector<MarkerTrack>& tracks,
                       const std::string* file) {
  MarkerScratch scratch;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // Skipping a null marker still advances i, so later markers keep their own tracks.
    if (!markers[i]) continue;
    out += '{';
    MarkerJsonWriter writer{out};
    if (file) writer.Text("file", *file);
    VisitMarkerFields(writer, *markers[i], i < tracks.size() ? &tracks[i] : nullptr, scratch, !tracks.empty());
    out += "}\n";
  }
}

// withFile must agree with whether MarkersCsvRows gets a file, or the header and rows will differ
// by one column.
std::string MarkersCsvHeader(bool withFile) {
  std::string out;
  HeaderWriter writer{out};
  if (withFile) writer.Name("file");
  MarkerScratch scratch;
  // An empty marker is enough, since only the field names are used. Taking the header from the
  // same visit as the rows keeps the columns in step.
  VisitMarkerFields(writer, Marker(""), nullptr, scratch);
  return out + '\n';
}

void AppendMarkersCsvRows(std::string& out, const std::vector<boost::shared_ptr<Marker>>& markers, const std::vector<MarkerTrack>& tracks,
                          const std::string* file) {
  MarkerScratch scratch;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) continue;
    // A new writer for each row resets first, so no row starts with a comma.
    MarkerCsvWriter writer{out, {}};
    if (file) writer.Text("file", *file);
    VisitMarkerFields(writer, *markers[i], i < tracks.size() ? &tracks[i] : nullptr, scratch);
    out += '\n';
  }
}

}  // namespace qelchrono
