/*
 * Puts a file's name first in a record's text by splicing strings, without parsing the record.
 */
#include "index/RecordText.h"

#include <qelchrono/CollectedRecordJSON.h>

namespace qelchrono::index {

std::string WithFileJSON(const std::string& file, const std::string& object) {
  std::string out = "{\"file\":";
  CollectedRecordJSON::AppendJSONString(out, file);
  // An empty object {} is 2 characters long and needs no comma.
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
