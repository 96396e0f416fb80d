#ifndef QELCHRONO_INDEX_RECORDTEXT_H
#define QELCHRONO_INDEX_RECORDTEXT_H

// The json and csv forms of an indexed marker, field for field those of
// `markers --format json|csv`, and the "file" key a hit gets in front.

#include <string>
#include <utility>
#include <vector>

#include "index/IndexRows.h"

namespace qelchrono::index {

// [["key","value"],...]
std::string CuePointsJSON(const std::vector<std::pair<std::string, std::string>>& cues);

// The object without "file"; `withTrack` false leaves out the track keys
// (a document whose track list and markers disagree).
std::string MarkerJSON(const MarkerRow& marker, bool withTrack);
// The row without the file's cell; the track cells are always there.
std::string MarkerCSV(const MarkerRow& marker);
// The marker columns' names, joined by commas.
std::string MarkerCSVHeader();

// {"file":FILE,...} from {...}, and FILE,... from a csv row.
std::string WithFileJSON(const std::string& file, const std::string& object);
std::string WithFileCSV(const std::string& file, const std::string& row);

}  // namespace qelchrono::index

#endif
