#include "interchange/Composition.h"

#include <algorithm>
#include <map>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/CollectedRecords.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

namespace qelchrono {
namespace interchange {
namespace {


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
  const XMPComposition facts(document);
  composition.instanceID = facts.Top().instanceID;
  composition.title = facts.Top().title;
  if (!facts.Top().tracks.empty() && facts.Top().tracks.front().hasFrameRate) {
    const auto& track = facts.Top().tracks.front();
    if (track.rateNumerator > 0 && track.rateDenominator > 0 && !(track.rateNumerator == 1 && track.rateDenominator == 1))
      composition.rate = FrameRate{track.rateNumerator, track.rateDenominator};
    else if (request.mediaRate && request.mediaRate->IsSet())
      composition.rate = *request.mediaRate;
  } else if (request.mediaRate && request.mediaRate->IsSet()) {
    composition.rate = *request.mediaRate;
  }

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
      const std::string& id = RecordField(info, XMPTemporalMetadataInfo::kInfoField_ComponentMetadataInstanceID);
      if (id == composition.instanceID || RecordField(info, XMPTemporalMetadataInfo::kInfoField_Name) != "ComponentMetadata")
        continue;
      PlacedClip clip;
      clip.instanceID = id;
      clip.partMapping = RecordField(info, XMPTemporalMetadataInfo::kInfoField_ReportedPartMapping);
      clip.reversed = clip.partMapping == "linear-reversed";
      clip.place = duration < 0 ? ticks::SaturatingAdd(start, duration) : start;
      clip.length = duration < 0 ? ticks::SaturatingNegate(duration) : duration;
      if (const XMPComposition::Ingredient* record = facts.FindIngredient(id)) {
        clip.parentInstanceID = record->parentInstanceID;
        clip.filePath = record->filePath;
        clip.fromStart = record->fromRange.start == CollectRequest::kTimeUnspecified ? 0 : record->fromRange.start;
        clip.speed = record->placement.Speed();
      }
      clip.title = facts.TitleOf(id);
      if (clip.title.empty()) clip.title = id;
      noteEnd(clip.place, clip.length);
      composition.clips.push_back(std::move(clip));
      continue;
    }
    if (info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) continue;
    CollectedMarker marker;
    marker.type = MarkerTypeOf(info);
    if (!request.KeepsMarkerType(marker.type)) continue;
    marker.clippedStart = start;
    marker.clippedDuration = duration;
    const bool open = duration == CollectRequest::kTimeUnspecified;
    marker.spanLength = open ? 0 : (duration < 0 ? ticks::SaturatingNegate(duration) : duration);
    marker.spanStart = !open && duration < 0 ? ticks::SaturatingAdd(start, duration) : start;
    if (info.GetStartTimeFrameRateNumerator() > 0 && info.GetStartTimeFrameRateDenominator() > 0)
      marker.rate = FrameRate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()};
    marker.name = RecordField(info, XMPTemporalMetadataInfo::kInfoField_Name);
    marker.comment = RecordField(info, XMPTemporalMetadataInfo::kInfoField_Comment);
    marker.containingInstanceID = RecordField(info, XMPTemporalMetadataInfo::kInfoField_ReportedContainingInstanceID);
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
    for (std::size_t step = 0; step < facts.Ingredients().size() && parent != composition.instanceID; ++step) {
      const XMPComposition::Ingredient* up = facts.FindIngredient(parent);
      if (!up) break;
      ++clip.depth;
      parent = up->parentInstanceID;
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
