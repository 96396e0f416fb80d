// csv: RFC 4180 (comma separated, CRLF-free "\n" lines, fields quoted when
// they hold a comma, quote or line break), a header row first. Lists
// (cue points, keywords) are one field holding their JSON text.

#include <qelchrono/CollectedRecordJSON.h>

#include "format/Formats.h"

namespace qelchrono::tool {
namespace {

std::string Quote(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Cell(const nlohmann::ordered_json& value) {
  if (value.is_string()) return Quote(value.get<std::string>());
  return Quote(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string Row(const nlohmann::ordered_json& object) {
  std::string line;
  bool first = true;
  for (const auto& item : object.items()) {
    if (!first) line += ',';
    first = false;
    line += Cell(item.value());
  }
  return line + "\n";
}

std::string Header(const nlohmann::ordered_json& object) {
  std::string line;
  bool first = true;
  for (const auto& item : object.items()) {
    if (!first) line += ',';
    first = false;
    line += item.key();
  }
  return line + "\n";
}

}  // namespace

std::string FormatCollectionCsv(const Collection& records) {
  // The header comes from the library's record keys, so rows and header
  // never disagree; an empty collection still gets it.
  std::string out;
  for (const std::string& name : CollectedRecordJSON::Keys()) {
    if (!out.empty()) out += ',';
    out += name;
  }
  out += '\n';
  for (const auto& [key, info] : records) {
    CollectedRecordJSON::AppendCSVRow(out, key, info);
    out += '\n';
  }
  return out;
}

const std::vector<std::string>& MarkerCsvColumns() {
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> names;
    const nlohmann::ordered_json sample = MarkerToJson(Marker(""));
    for (const auto& item : sample.items()) names.push_back(item.key());
    return names;
  }();
  return kColumns;
}

std::string FormatMarkersCsv(const MarkerList& markers) {
  std::string out = Header(MarkerToJson(Marker("")));
  for (const auto& m : markers)
    if (m) out += Row(MarkerToJson(*m));
  return out;
}

}  // namespace qelchrono::tool
