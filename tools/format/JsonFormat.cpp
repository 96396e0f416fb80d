// json: one object per line (JSON Lines), times as tick integers. Records
// are appended straight into one string, without a document tree each.

#include <charconv>
#include <cstdint>

#include <qelchrono/CollectedRecordJSON.h>

#include <qelchrono/MarkerFields.h>

#include "format/Formats.h"

namespace qelchrono::tool {

void AppendCollectionJson(TextSink& out, const Collection& records, const std::string* file) {
  std::string& text = out.Text();
  for (const auto& [key, info] : records) {
    if (file) CollectedRecordJSON::AppendObject(text, key, info, *file);
    else CollectedRecordJSON::AppendObject(text, key, info);
    text += '\n';
    out.RecordDone();
  }
}

}  // namespace qelchrono::tool
