// csv: RFC 4180 (comma separated, "\n" lines, fields quoted when they hold
// a comma, quote or line break), a header row first. Lists (cue points,
// keywords) are one field holding their JSON text.

#include <charconv>

#include <qelchrono/CollectedRecordJSON.h>

#include "format/Formats.h"

namespace qelchrono::tool {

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

}  // namespace qelchrono::tool
