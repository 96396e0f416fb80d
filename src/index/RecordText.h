#ifndef QELCHRONO_INDEX_RECORDTEXT_H
#define QELCHRONO_INDEX_RECORDTEXT_H

// A hit's record with its file in front: the index keeps the json and csv
// forms of `markers` and `collect` without the file, which a search adds.

#include <string>

namespace qelchrono::index {

// {"file":FILE,...} from {...}, and FILE,... from a csv row.
std::string WithFileJSON(const std::string& file, const std::string& object);
std::string WithFileCSV(const std::string& file, const std::string& row);

}  // namespace qelchrono::index

#endif
