/*
 * Turns a document into clips and markers laid out on the top document's time line.
 * GatherComposition walks the collector's records once: component records become clips, marker
 * records become markers, and the latest finite end is noted on the way. A second pass needs that
 * end to close open clips, then depths are counted from the ingredient records, and AssignLanes
 * uses the depths to stack the clips. The two colour functions share one table, so that a marker's
 * type can be found again from its colour.
 */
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


// start + length, at most kTimeUnspecified (an open end); a start before 0
// cannot push the sum past it.
std::int64_t SaturatedEnd(std::int64_t start, std::int64_t length) {
  // Tested first, because adding an open length to a start of -5 would give a finite end.
  if (length == CollectRequest::kTimeUnspecified) return CollectRequest::kTimeUnspecified;
  return ticks::SaturatingAdd(start, length);
}

// Overlapping clips go on separate lanes; a nested clip goes on a lane
// after its parent's, so that the stack shows it above the clip it lies in.
void AssignLanes(Composition& composition) {
  std::map<std::string, int> laneOf;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> occupied;
  std::vector<std::size_t> order(composition.clips.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Parents must have their lane before their children look it up, so the clips go by depth; the
  // stable sort keeps collection order within one depth.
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
      // Ends are exclusive: clips over 0 to 10 and 10 to 20 share a lane, 0 to 10 and 9 to 20 do
      // not.
      for (const auto& [start, stop] : occupied[lane])
        if (clip.place < stop && start < end) free = false;
      if (free) break;
    }
    occupied[lane].emplace_back(clip.place, end);
    clip.lane = lane;
    // emplace keeps an existing entry, so when an instance is placed twice its children start
    // above the first one's lane.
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
  // A rate of 1/1 on the first track counts as no rate. Then, as when the track has none, the
  // request's media rate is used if set, and failing that the default 25/1 stays.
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
  // Open ends are passed over, so that composition.end stays a real time by which open clips can
  // be closed.
  auto noteEnd = [&](std::int64_t start, std::int64_t length) {
    if (length == CollectRequest::kTimeUnspecified) return;
    const std::int64_t end = SaturatedEnd(start, length);
    if (end != CollectRequest::kTimeUnspecified) composition.end = std::max(composition.end, end);
  };
  std::vector<Placement> placements;  // each clip's source time onto the top line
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
      const bool open = duration == CollectRequest::kTimeUnspecified ||
                        SaturatedEnd(start, duration) == CollectRequest::kTimeUnspecified;
      // Puts the ends in order: a start of 100 with a duration of -30 gives lo 70 and hi 100. An
      // open clip keeps its start as lo.
      std::int64_t lo = open || duration >= 0 ? start : ticks::SaturatingAdd(start, duration);
      std::int64_t hi = open ? CollectRequest::kTimeUnspecified : SaturatedEnd(lo, duration < 0 ? ticks::SaturatingNegate(duration) : duration);
      Placement onTop;
      if (const auto way = facts.FindPlacement(id, start, duration, clip.reversed)) {
        clip.parentInstanceID = way->record->parentInstanceID;
        clip.filePath = way->record->filePath;
        onTop = way->onTop;
        // The report runs to its own stretch's end: a nested clip shows no
        // more than its parent's clip does.
        lo = std::max(lo, way->visible.lo);
        hi = std::min(hi, way->visible.hi);
        clip.speed = onTop.Speed();
        clip.reversed = onTop.IsReversed();
      } else if (const XMPComposition::Ingredient* record = facts.FindIngredient(id)) {
        // No way down from the top document (a record only a cycle
        // reaches): its own record's source start, from where it shows.
        clip.parentInstanceID = record->parentInstanceID;
        clip.filePath = record->filePath;
        clip.speed = record->placement.Speed();
        const std::int64_t from = record->fromRange.start == CollectRequest::kTimeUnspecified ? 0 : record->fromRange.start;
        // speed is source time per composed time and the mapping wants the inverse: a speed of 2
        // gives 0.5, and one of 0 or less counts as 1. It starts at lo before lo is raised to 0,
        // so the part cut off is still counted when the source start is worked out.
        onTop = Placement(TickRange{from, CollectRequest::kTimeUnspecified}, TickRange{lo, CollectRequest::kTimeUnspecified},
                          1.0 / (clip.speed > 0 ? clip.speed : 1.0));
      }
      // Nothing lies before 0 on the top line: a clip placed partly before
      // it keeps what it shows from 0 on.
      lo = std::max<std::int64_t>(lo, 0);
      // A clip from -50 to -10 now has lo 0 and hi -10 and is dropped.
      if (hi != CollectRequest::kTimeUnspecified && hi <= lo) continue;
      clip.place = lo;
      clip.length = hi == CollectRequest::kTimeUnspecified ? CollectRequest::kTimeUnspecified : hi - lo;
      clip.title = facts.TitleOf(id);
      if (clip.title.empty()) clip.title = id;
      noteEnd(clip.place, clip.length);
      composition.clips.push_back(std::move(clip));
      placements.push_back(onTop);
      continue;
    }
    if (info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) continue;
    CollectedMarker marker;
    marker.type = MarkerTypeOf(info);
    if (!request.KeepsMarkerType(marker.type)) continue;
    marker.clippedStart = start;
    marker.clippedDuration = duration;
    // An open duration, or one reaching the end of time, is no length.
    const bool open = duration == CollectRequest::kTimeUnspecified ||
                      SaturatedEnd(start, duration) == CollectRequest::kTimeUnspecified;
    // The span turns a backward marker round: 100 with a duration of -30 becomes a start of 70 and
    // a length of 30, while clippedStart stays 100.
    marker.spanLength = open ? 0 : (duration < 0 ? ticks::SaturatingNegate(duration) : duration);
    marker.spanStart = !open && duration < 0 ? ticks::SaturatingAdd(start, duration) : start;
    if (info.GetStartTimeFrameRateNumerator() > 0 && info.GetStartTimeFrameRateDenominator() > 0)
      marker.rate = FrameRate{info.GetStartTimeFrameRateNumerator(), info.GetStartTimeFrameRateDenominator()};
    marker.name = RecordField(info, XMPTemporalMetadataInfo::kInfoField_Name);
    marker.comment = RecordField(info, XMPTemporalMetadataInfo::kInfoField_Comment);
    marker.containingInstanceID = RecordField(info, XMPTemporalMetadataInfo::kInfoField_ReportedContainingInstanceID);
    // Nothing is written before 0 on the top line.
    if (marker.spanStart < 0) continue;
    CollectedRecordJSON::AppendObject(marker.recordJSON, key, info);
    // An open marker has length 0 here and so moves the end no further than its own start.
    noteEnd(marker.spanStart, marker.spanLength);
    composition.markers.push_back(std::move(marker));
  }
  // An open clip ends where the last finite thing collected ends; one that
  // starts there shows nothing and is left out.
  std::vector<PlacedClip> kept;
  // Runs after the collection because composition.end is final by then: with an end of 1000 an
  // open clip at 400 gets the length 600.
  for (std::size_t i = 0; i < composition.clips.size(); ++i) {
    PlacedClip& clip = composition.clips[i];
    if (clip.length == CollectRequest::kTimeUnspecified) {
      if (composition.end <= clip.place) continue;
      clip.length = composition.end - clip.place;
    }
    // The source it starts from: the earlier end of what it shows.
    const std::int64_t a = placements[i].SourceTimeOf(clip.place);
    const std::int64_t b = placements[i].SourceTimeOf(ticks::SaturatingAdd(clip.place, clip.length));
    clip.fromStart = std::min(a, b) == CollectRequest::kTimeUnspecified ? 0 : std::min(a, b);
    kept.push_back(std::move(clip));
  }
  composition.clips = std::move(kept);
  // Climbs from parent to parent up to the top document: a clip in A, with A in the top document,
  // gets depth 2. An unknown parent stops the climb.
  for (PlacedClip& clip : composition.clips) {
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

// The pointers lead into composition.clips, so the composition must outlive them and its clips
// must not be moved or resized meanwhile.
std::vector<const PlacedClip*> ClipsInLane(const Composition& composition, int lane) {
  std::vector<const PlacedClip*> clips;
  for (const auto& clip : composition.clips)
    if (clip.lane == lane) clips.push_back(&clip);
  std::stable_sort(clips.begin(), clips.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
  return clips;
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

// Asks MarkerColor for each type instead of keeping a second colour table. Letters a to z are
// raised first, so red finds Chapter; a colour without a type, WHITE among them, gives Comment.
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
