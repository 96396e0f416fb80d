#include "interchange/Composition.h"

#include <algorithm>
#include <map>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

namespace qelchrono {
namespace interchange {
namespace {

const char* const kMM = kXMP_NS_XMP_MM;
const char* const kRef = kXMP_NS_XMP_ResourceRef;

struct IngredientRecord {
  std::string parentInstanceID;
  std::string filePath;
  std::int64_t fromStart = 0;
  std::int64_t fromDuration = CollectRequest::kTimeUnspecified;
  std::int64_t toDuration = CollectRequest::kTimeUnspecified;
};

struct DocumentFacts {
  std::map<std::string, IngredientRecord> ingredients;  // first record of each instance ID
  std::map<std::string, std::string> titles;
};

std::string Title(const SXMPMeta& doc) {
  std::string lang, title;
  if (doc.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", &lang, &title, nullptr)) return title;
  return "";
}

std::string RefField(const SXMPMeta& meta, const std::string& item, const char* field) {
  std::string value;
  meta.GetStructField(kMM, item.c_str(), kRef, field, &value, nullptr);
  return value;
}

void ReadIngredients(const SXMPMeta& meta, const std::string& arrayPath, const std::string& parentID,
                     DocumentFacts& facts) {
  const int count = meta.CountArrayItems(kMM, arrayPath.c_str());
  for (int i = 1; i <= count; ++i) {
    std::string item;
    SXMPUtils::ComposeArrayItemPath(kMM, arrayPath.c_str(), i, &item);
    const std::string id = RefField(meta, item, "instanceID");
    if (id.empty() || facts.ingredients.count(id)) continue;
    IngredientRecord record;
    record.parentInstanceID = parentID;
    record.filePath = RefField(meta, item, "filePath");
    std::int64_t rate[4] = {1, 1, 1, 1};
    std::int64_t toStart = 0;
    std::string path;
    XMPDocOpsTemporal::ParsePart(RefField(meta, item, "fromPart").c_str(), &record.fromStart, &rate[0], &rate[1],
                                 &record.fromDuration, &rate[2], &rate[3], CollectRequest::kTimeUnspecified, &path);
    XMPDocOpsTemporal::ParsePart(RefField(meta, item, "toPart").c_str(), &toStart, &rate[0], &rate[1],
                                 &record.toDuration, &rate[2], &rate[3], CollectRequest::kTimeUnspecified, &path);
    facts.ingredients.emplace(id, record);
  }
}

DocumentFacts ReadFacts(const SXMPMeta& meta, const std::string& topID) {
  DocumentFacts facts;
  ReadIngredients(meta, "Ingredients", topID, facts);
  const int count = meta.CountArrayItems(kMM, "Pantry");
  for (int i = 1; i <= count; ++i) {
    std::string item, nested, id;
    SXMPUtils::ComposeArrayItemPath(kMM, "Pantry", i, &item);
    meta.GetStructField(kMM, item.c_str(), kMM, "InstanceID", &id, nullptr);
    if (id.empty()) continue;
    SXMPMeta entry;
    XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&entry, meta, item.c_str());
    if (!facts.titles.count(id)) facts.titles[id] = Title(entry);
    SXMPUtils::ComposeStructFieldPath(kMM, item.c_str(), kMM, "Ingredients", &nested);
    ReadIngredients(meta, nested, id, facts);
  }
  return facts;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::string& Text(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field) {
  static const std::string kEmpty;
  const std::string* text = info.GetMarkerFieldPtr(field);
  return text ? *text : kEmpty;
}

std::int64_t SaturatedEnd(std::int64_t start, std::int64_t length) {
  if (length >= CollectRequest::kTimeUnspecified - start) return CollectRequest::kTimeUnspecified;
  return start + length;
}

// Overlapping clips go on separate lanes; a nested clip goes on a lane
// after its parent's, so that the stack shows it above the clip it lies in.
void AssignLanes(Composition& composition) {
  std::map<std::string, int> laneOf;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> occupied;
  std::vector<std::size_t> order(composition.clips.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return composition.clips[a].depth < composition.clips[b].depth;
  });
  for (std::size_t index : order) {
    PlacedClip& clip = composition.clips[index];
    auto parent = laneOf.find(clip.parentInstanceID);
    int lane = parent == laneOf.end() ? 0 : parent->second + 1;
    const std::int64_t end = SaturatedEnd(clip.place, clip.length);
    for (;; ++lane) {
      if (static_cast<std::size_t>(lane) >= occupied.size()) occupied.resize(lane + 1);
      bool free = true;
      for (const auto& [start, stop] : occupied[lane])
        if (clip.place < stop && start < end) free = false;
      if (free) break;
    }
    occupied[lane].emplace_back(clip.place, end);
    clip.lane = lane;
    laneOf.emplace(clip.instanceID, lane);
  }
  composition.laneCount = static_cast<int>(occupied.size());
}

}  // namespace

Composition GatherComposition(const SXMPMeta& document, const CollectRequest& request) {
  Composition composition;
  document.GetProperty(kMM, "InstanceID", &composition.instanceID, nullptr);
  composition.title = Title(document);
  std::string rateText;
  if (document.GetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "frameRate", &rateText, nullptr) &&
      !rateText.empty()) {
    std::int64_t numerator = 1, denominator = 1;
    XMPDocOpsTemporal::ParseExternalFrameRateString(rateText.c_str(), &numerator, &denominator);
    if (numerator > 0 && denominator > 0 && !(numerator == 1 && denominator == 1))
      composition.rate = FrameRate{numerator, denominator};
  }
  const DocumentFacts facts = ReadFacts(document, composition.instanceID);

  XMPTemporalMetadataCollector collector(static_cast<unsigned char>(request.options & 0x7F), document,
                                         request.start, request.duration);
  auto noteEnd = [&](std::int64_t start, std::int64_t length) {
    if (length == CollectRequest::kTimeUnspecified) return;
    const std::int64_t end = SaturatedEnd(start, length);
    if (end != CollectRequest::kTimeUnspecified) composition.end = std::max(composition.end, end);
  };
  std::vector<const XMPTemporalMetadataInfo*> openClips;
  for (const auto& [key, info] : collector.GetXMPTemporalMetadataInfoCollection()) {
    const std::int64_t start = info.GetReportedClippedStartTime();
    const std::int64_t duration = info.GetReportedClippedDuration();
    if (info.GetInfoForm() == XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback) {
      const std::string& id = Text(info, XMPTemporalMetadataInfo::kInfoField_ComponentMetadataInstanceID);
      if (id == composition.instanceID || Text(info, XMPTemporalMetadataInfo::kInfoField_Name) != "ComponentMetadata")
        continue;
      PlacedClip clip;
      clip.instanceID = id;
      clip.partMapping = Text(info, XMPTemporalMetadataInfo::kInfoField_ReportedPartMapping);
      clip.reversed = clip.partMapping == "linear-reversed";
      clip.place = duration < 0 && duration != CollectRequest::kTimeUnspecified ? start + duration : start;
      clip.length = duration < 0 ? -duration : duration;
      auto record = facts.ingredients.find(id);
      if (record != facts.ingredients.end()) {
        clip.parentInstanceID = record->second.parentInstanceID;
        clip.filePath = record->second.filePath;
        clip.fromStart = record->second.fromStart;
        const std::int64_t from = record->second.fromDuration, to = record->second.toDuration;
        if (from != CollectRequest::kTimeUnspecified && to != CollectRequest::kTimeUnspecified && from > 0 && to > 0)
          clip.speed = static_cast<double>(from) / static_cast<double>(to);
      }
      auto title = facts.titles.find(id);
      clip.title = title != facts.titles.end() && !title->second.empty() ? title->second : BaseName(clip.filePath);
      if (clip.title.empty()) clip.title = id;
      noteEnd(clip.place, clip.length);
      composition.clips.push_back(std::move(clip));
      continue;
    }
    if (info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) continue;
    CollectedMarker marker;
    marker.type = Text(info, XMPTemporalMetadataInfo::kInfoField_MarkerType);
    if (marker.type.empty()) marker.type = Text(info, XMPTemporalMetadataInfo::kInfoField_ReportedTrackType);
    if (!request.markerTypes.empty() &&
        std::find(request.markerTypes.begin(), request.markerTypes.end(), marker.type) == request.markerTypes.end())
      continue;
    marker.clippedStart = start;
    marker.clippedDuration = duration;
    const bool open = duration == CollectRequest::kTimeUnspecified;
    marker.spanLength = open ? 0 : (duration < 0 ? -duration : duration);
    marker.spanStart = !open && duration < 0 ? start + duration : start;
    if (info.GetStartTimeFrameRateNumerator() > 0 && info.GetStartTimeFrameRateDenominator() > 0)
      marker.rate = FrameRate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()};
    marker.name = Text(info, XMPTemporalMetadataInfo::kInfoField_Name);
    marker.comment = Text(info, XMPTemporalMetadataInfo::kInfoField_Comment);
    marker.containingInstanceID = Text(info, XMPTemporalMetadataInfo::kInfoField_ReportedContainingInstanceID);
    CollectedRecordJSON::AppendObject(marker.recordJSON, key, info);
    noteEnd(marker.spanStart, marker.spanLength);
    composition.markers.push_back(std::move(marker));
  }
  for (PlacedClip& clip : composition.clips) {
    if (clip.length == CollectRequest::kTimeUnspecified)
      clip.length = composition.end > clip.place ? composition.end - clip.place : 0;
    clip.depth = 1;
    std::string parent = clip.parentInstanceID;
    // Bounded by the number of ingredient records, so a cyclic pantry ends.
    for (std::size_t step = 0; step < facts.ingredients.size() && parent != composition.instanceID; ++step) {
      auto up = facts.ingredients.find(parent);
      if (up == facts.ingredients.end()) break;
      ++clip.depth;
      parent = up->second.parentInstanceID;
    }
  }
  AssignLanes(composition);
  return composition;
}

const char* MarkerColor(const std::string& type) {
  static const struct {
    const char* type;
    const char* color;
  } kColors[] = {{"Chapter", "RED"},   {"Cue", "GREEN"},         {"Comment", "BLUE"},
                 {"Index", "YELLOW"},  {"Speech", "CYAN"},       {"Beat", "ORANGE"},
                 {"InOut", "MAGENTA"}, {"FlashCuePoint", "PURPLE"}, {"WebLink", "PINK"}};
  for (const auto& entry : kColors)
    if (type == entry.type) return entry.color;
  return "WHITE";
}

std::string MarkerTypeOfColor(const std::string& color) {
  static const char* const kTypes[] = {"Chapter", "Cue",   "Comment",       "Index",  "Speech",
                                       "Beat",    "InOut", "FlashCuePoint", "WebLink"};
  std::string upper;
  for (char c : color) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const char* type : kTypes)
    if (upper == MarkerColor(type)) return type;
  return "Comment";
}

}  // namespace interchange
}  // namespace qelchrono
