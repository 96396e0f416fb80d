// csv: RFC 4180 (comma separated, "\n" lines, fields quoted when they hold
// a comma, quote or line break), a header row first. Lists (cue points,
// keywords) are one field holding their JSON text.

#include <charconv>

#include <qelchrono/CollectedRecordJSON.h>

#include "format/MarkerFields.h"

namespace qelchrono::tool {
namespace {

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
    scratch.clear();
    AppendCuePointsJson(scratch, cues);
    CollectedRecordJSON::AppendCSVCell(out, scratch);
  }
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
  void CuePoints(const char* name, const std::vector<std::pair<std::string, std::string>>&) { Name(name); }
};

}  // namespace

std::string CollectionCsvHeader(bool withFile) {
  // The header comes from the library's record keys, so rows and header
  // never disagree; an empty collection still gets it.
  std::string out;
  for (const std::string& name : CollectedRecordJSON::Keys(withFile)) {
    if (!out.empty()) out += ',';
    out += name;
  }
  return out + '\n';
}

void AppendCollectionCsvRows(TextSink& out, const Collection& records, const std::string* file) {
  std::string& text = out.Text();
  for (const auto& [key, info] : records) {
    if (file) CollectedRecordJSON::AppendCSVRow(text, key, info, *file);
    else CollectedRecordJSON::AppendCSVRow(text, key, info);
    text += '\n';
    out.RecordDone();
  }
}

std::string MarkersCsvHeader(bool withFile) {
  std::string out;
  HeaderWriter writer{out};
  if (withFile) writer.Name("file");
  MarkerScratch scratch;
  VisitMarkerFields(writer, Marker(""), nullptr, scratch);
  return out + '\n';
}

void AppendMarkersCsvRows(std::string& out, const MarkerList& markers, const std::vector<MarkerTrack>& tracks,
                          const std::string* file) {
  MarkerScratch scratch;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) continue;
    MarkerCsvWriter writer{out, {}};
    if (file) writer.Text("file", *file);
    VisitMarkerFields(writer, *markers[i], i < tracks.size() ? &tracks[i] : nullptr, scratch);
    out += '\n';
  }
}

std::string RateKeyText(FrameRate rate) {
  if (!rate.IsSet()) return "";
  if (rate.denominator == 1) return std::to_string(rate.numerator);
  return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

}  // namespace qelchrono::tool
