// json: one object per line (JSON Lines), times as tick integers. Records
// are appended straight into one string, without a document tree each.

#include <charconv>
#include <cstdint>

#include <qelchrono/CollectedRecordJSON.h>

#include "format/MarkerFields.h"

namespace qelchrono::tool {
namespace {

// One marker as a JSON object: the fields of VisitMarkerFields in order.
struct MarkerJsonWriter {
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
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  void CuePoints(const char* name, const std::vector<std::pair<std::string, std::string>>& cues) {
    Key(name);
    AppendCuePointsJson(out, cues);
  }
};

}  // namespace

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

void AppendCollectionJson(TextSink& out, const Collection& records, const std::string* file) {
  std::string& text = out.Text();
  for (const auto& [key, info] : records) {
    if (file) CollectedRecordJSON::AppendObject(text, key, info, *file);
    else CollectedRecordJSON::AppendObject(text, key, info);
    text += '\n';
    out.RecordDone();
  }
}

void AppendMarkersJson(std::string& out, const MarkerList& markers, const std::vector<MarkerTrack>& tracks,
                       const std::string* file) {
  MarkerScratch scratch;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) continue;
    out += '{';
    MarkerJsonWriter writer{out};
    if (file) writer.Text("file", *file);
    VisitMarkerFields(writer, *markers[i], i < tracks.size() ? &tracks[i] : nullptr, scratch, !tracks.empty());
    out += "}\n";
  }
}

std::string FormatMarkersJson(const MarkerList& markers) {
  std::string out;
  AppendMarkersJson(out, markers, {}, nullptr);
  return out;
}

}  // namespace qelchrono::tool
