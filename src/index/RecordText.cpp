#include "index/RecordText.h"

#include <qelchrono/CollectedRecordJSON.h>

namespace qelchrono::index {
namespace {

struct JsonWriter {
  std::string& out;
  bool first = true;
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
    out += std::to_string(value);
  }
  void Raw(const char* name, const std::string& json) {
    Key(name);
    out += json;
  }
};

struct CsvWriter {
  std::string& out;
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
    out += std::to_string(value);
  }
  void Raw(const char* name, const std::string& json) { Text(name, json); }
};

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
  void Raw(const char* name, const std::string&) { Name(name); }
};

// The fields in the order `markers` prints them.
template <class Writer>
void VisitFields(Writer& writer, const MarkerRow& m, bool withTrack) {
  writer.Text("markerID", m.markerID);
  writer.Text("name", m.name);
  writer.Text("comment", m.comment);
  writer.Text("type", m.type);
  writer.Number("startTime", m.startTime);
  writer.Number("duration", m.duration);
  writer.Text("location", m.location);
  writer.Text("target", m.target);
  writer.Text("cuePointType", m.cuePointType);
  writer.Text("speaker", m.speaker);
  writer.Text("probability", m.probability);
  writer.Raw("cuePoints", m.cuePoints);
  if (!withTrack) return;
  writer.Text("trackName", m.trackName);
  writer.Text("trackType", m.trackType);
  writer.Text("trackRate", m.trackRate);
}

}  // namespace

std::string CuePointsJSON(const std::vector<std::pair<std::string, std::string>>& cues) {
  std::string out = "[";
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (i) out += ',';
    out += '[';
    CollectedRecordJSON::AppendJSONString(out, cues[i].first);
    out += ',';
    CollectedRecordJSON::AppendJSONString(out, cues[i].second);
    out += ']';
  }
  return out + "]";
}

std::string MarkerJSON(const MarkerRow& marker, bool withTrack) {
  std::string out = "{";
  JsonWriter writer{out};
  VisitFields(writer, marker, withTrack);
  return out + "}";
}

std::string MarkerCSV(const MarkerRow& marker) {
  std::string out;
  CsvWriter writer{out};
  VisitFields(writer, marker, true);
  return out;
}

std::string MarkerCSVHeader() {
  std::string out;
  HeaderWriter writer{out};
  VisitFields(writer, MarkerRow{}, true);
  return out;
}

std::string WithFileJSON(const std::string& file, const std::string& object) {
  std::string out = "{\"file\":";
  CollectedRecordJSON::AppendJSONString(out, file);
  if (object.size() > 2) out += ',';
  out.append(object, 1, std::string::npos);
  return out;
}

std::string WithFileCSV(const std::string& file, const std::string& row) {
  std::string out;
  CollectedRecordJSON::AppendCSVCell(out, file);
  out += ',';
  return out + row;
}

}  // namespace qelchrono::index
