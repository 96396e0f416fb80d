/*
 * Writes a document's tracks, ingredients and ingredient tree as JSON. Tracks and ingredients come
 * out as one object per line, while the tree is a single object on one line holding a flat list of
 * entries with depths. Keys appear in the order they are assigned, because the JSON type keeps
 * insertion order. Times without an end are written as null through Ticks.
 */
#include <qelchrono/DocumentJson.h>

#include <qelchrono/IngredientOrder.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include <qelchrono/MarkerList.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include "core/CompositionNames.h"
#include "core/IngredientGraph.h"

namespace qelchrono {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kOpen = XMPDocOpsTemporal::kTimeUnspecified;

// An indent of -1 keeps the value on one line, which the line-based outputs rely on. Invalid UTF-8
// is replaced with U+FFFD; the default handler would throw.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json Ticks(std::int64_t ticks) { return ticks == kOpen ? Json(nullptr) : Json(ticks); }

// Gives null for an empty part, otherwise its start and duration. The duration begins as kOpen, so
// it is written as null unless parsing sets another value.
Json Part(const std::string& part) {
  Json range = Json::object();
  if (part.empty()) return Json(nullptr);
  std::int64_t start = 0, startNum = 1, startDen = 1, duration = kOpen, durationNum = 1, durationDen = 1;
  std::string path;
  XMPDocOpsTemporal::ParsePart(part.c_str(), &start, &startNum, &startDen, &duration, &durationNum, &durationDen,
                               kOpen, &path);
  range["start"] = start;
  range["duration"] = Ticks(duration);
  return range;
}

}  // namespace

// Appends one line per track and leaves existing text in out alone. The media rate, duration and
// start timecode belong to the document, so they are read once and repeated on each line.
void AppendTracksJson(std::string& out, MediaDocument& document, const std::string* file) {
  const std::optional<FrameRate> mediaRate = document.MediaRate();
  const std::optional<std::int64_t> mediaDuration = document.MediaDurationTicks();
  const qelmedia::MediaClock& clock = document.Clock();
  XMPDocOpsTemporal doc;
  doc.OpenXMP(&document.Meta(), "", 0);
  int index = 0;
  // The iterators belong to doc, which therefore has to live through the whole loop.
  for (auto it = doc.TrackListIteratorBegin(); it != doc.TrackListIteratorEnd(); ++it) {
    Json line;
    if (file) line["file"] = *file;
    std::string name, type;
    it->GetTrackName(&name);
    it->GetTrackType(&type);
    line["index"] = ++index;
    line["name"] = name;
    line["type"] = type;
    line["rate"] = RateKeyText(FrameRate{it->GetFrameRateNumerator(), it->GetFrameRateDenominator()});
    const auto& markers = it->GetMarkers();
    line["markers"] = markers.size();
    std::optional<std::int64_t> end;
    bool open = false;
    for (const auto& [start, info] : markers) {
      if (info.GetDuration() == kOpen) open = true;
      else end = std::max(end.value_or(INT64_MIN), ticks::SaturatingAdd(info.GetStartTime(), info.GetDuration()));
    }
    line["first"] = markers.empty() ? Json(nullptr) : Json(markers.begin()->second.GetStartTime());
    // A single open marker makes the end of the whole track null, even when other markers have
    // ends.
    line["end"] = open || !end ? Json(nullptr) : Json(*end);
    line["mediaRate"] = mediaRate ? Json(RateKeyText(*mediaRate)) : Json(nullptr);
    line["mediaDuration"] = mediaDuration ? Json(*mediaDuration) : Json(nullptr);
    line["mediaStartTimecode"] = clock.startTimecode ? Json(*clock.startTimecode) : Json(nullptr);
    out += Dump(line);
    out += '\n';
  }
}

std::string IngredientsJson(MediaDocument& document) {
  XMPDocOpsTemporal doc;
  doc.OpenXMP(&document.Meta(), "", 0);
  std::string out;
  int index = 0;
  // The list holds iterators into doc, so doc must stay alive while they are used. The index
  // follows placement order, not the list's own order.
  for (const auto& it : IngredientsInPlacementOrder(doc)) {
    const XMP_internalIngredient& record = it->second;
    Json line;
    line["index"] = ++index;
    line["instanceID"] = record.m_instanceID;
    line["documentID"] = record.m_documentID;
    line["fromPart"] = record.m_fromPart;
    line["toPart"] = record.m_toPart;
    line["from"] = Part(record.m_fromPart);
    line["to"] = Part(record.m_toPart);
    line["partMapping"] = record.m_partMapping;
    line["maskMarkers"] = record.m_maskMarkers;
    line["filePath"] = record.m_URI_filePath;
    out += Dump(line);
    out += '\n';
  }
  return out;
}

// Walks the ingredients from the document's own instance ID. Each ingredient met gets an entry,
// but the walk goes below it only when the callback returns a Descent.
std::string TreeJson(const MediaDocument& document) {
  const SXMPMeta& xmp = document.Meta();
  std::string baseID;
  xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &baseID, nullptr);
  Json tree;
  tree["instanceID"] = baseID;
  tree["title"] = core::IngredientGraph::Title(xmp, nullptr);
  Json ingredients = Json::array();
  core::IngredientGraph graph(xmp, "");
  struct NoState {};
  std::unordered_set<std::string> listed;
  graph.Walk(baseID, NoState{},
             [&](const core::IngredientRecord& record, const NoState&) -> std::optional<core::Descent<NoState>> {
               std::string id = graph.RecordField(record.path, core::kIngredientInstanceID);
               Json entry;
               entry["number"] = static_cast<int>(record.number);
               entry["depth"] = record.depth;
               entry["instanceID"] = id;
               entry["fromPart"] = graph.RecordField(record.path, core::kFromPart);
               entry["toPart"] = graph.RecordField(record.path, core::kToPart);
               const std::string* pantryItemPath = graph.FindPantryItem(id);
               entry["pantryItem"] = pantryItemPath ? Json(*pantryItemPath) : Json(nullptr);
               entry["title"] = pantryItemPath ? core::IngredientGraph::Title(graph.Xmp(), pantryItemPath) : "";
               // The order of the tests matters: insert runs only once the item is found and is
               // not on the current path, so an ID counts as listed only when it is really
               // expanded. If A and B both contain C, C appears under both but is expanded once.
               // The path test stops cycles.
               const bool expand = pantryItemPath && !graph.IsOnPath(id) && listed.insert(id).second;
               entry["expanded"] = expand;
               ingredients.push_back(std::move(entry));
               if (!expand) return std::nullopt;
               // The ID can be moved here because the entry already holds its own copy.
               return core::Descent<NoState>{std::move(id), pantryItemPath, NoState{}};
             });
  tree["ingredients"] = std::move(ingredients);
  return Dump(tree) + "\n";
}

}  // namespace qelchrono
