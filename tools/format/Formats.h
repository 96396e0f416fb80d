#ifndef QELCHRONO_TOOLS_FORMAT_FORMATS_H
#define QELCHRONO_TOOLS_FORMAT_FORMATS_H

// The output formats. Each returns the whole text; the caller writes it.

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <nlohmann/json.hpp>

#include <qelchrono/Marker.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include "model/Collection.h"

namespace qelchrono::tool {

using MarkerList = std::vector<boost::shared_ptr<Marker>>;

// ---- collect
// json and csv print the library's record form (CollectedRecordJSON).
std::string FormatCollectionJson(const Collection& records);
std::string FormatCollectionCsv(const Collection& records);
std::string FormatCollectionTable(const Collection& records, const CollectContext& context);
std::string FormatWebVtt(const Collection& records, const CollectContext& context);
std::string FormatFfmetadata(const Collection& records, const CollectContext& context);
std::string FormatChapterList(const Collection& records, const CollectContext& context);
std::string FormatSvg(const Collection& records, const CollectContext& context);

// ---- markers (Marker records, UTF-16 texts shown as UTF-8)
nlohmann::ordered_json MarkerToJson(const Marker& marker);
std::string FormatMarkersJson(const MarkerList& markers);
std::string FormatMarkersCsv(const MarkerList& markers);
std::string FormatMarkersTable(const MarkerList& markers);
// The csv header of markers, also what `markers set` reads back.
const std::vector<std::string>& MarkerCsvColumns();

// ---- document views
std::string FormatTracksTable(XMPDocOpsTemporal& document);
std::string FormatIngredientsTable(XMPDocOpsTemporal& document);

}  // namespace qelchrono::tool

#endif
