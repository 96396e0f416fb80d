#include <qelchrono/OTIOExport.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/OTIOItems.h"

namespace qelchrono {
namespace {

using nlohmann::ordered_json;
using interchange::FrameRate;

using interchange::otio::Gap;
using interchange::otio::Item;
using interchange::otio::RationalTime;
using interchange::otio::TimeRange;

// The file an ingredient's path names, absolute when the base folder is known.
std::string ResolvedPath(const std::string& path, const OTIOExportOptions& options) {
  if (path.empty() || path[0] == '/' || options.baseFolder.empty()) return path;
  return (std::filesystem::path(options.baseFolder) / path).lexically_normal().string();
}

ordered_json MediaReference(const interchange::PlacedClip& clip, FrameRate rate, const OTIOExportOptions& options) {
  std::optional<std::int64_t> available;
  if (!clip.filePath.empty() && options.mediaDuration) available = options.mediaDuration(clip.filePath);
  return interchange::otio::MediaReference(clip.filePath.empty() ? "" : ResolvedPath(clip.filePath, options),
                                           available ? TimeRange(0, *available, rate) : ordered_json(nullptr));
}

ordered_json Clip(const interchange::PlacedClip& clip, FrameRate rate, const OTIOExportOptions& options) {
  ordered_json own;
  own["instanceID"] = clip.instanceID;
  own["parentInstanceID"] = clip.parentInstanceID;
  own["partMapping"] = clip.partMapping;
  own["fromStart"] = clip.fromStart;
  own["clippedStart"] = clip.place;
  own["clippedDuration"] = clip.length;
  own["speed"] = clip.speed;
  own["reversed"] = clip.reversed;
  ordered_json metadata;
  metadata["qelchrono"] = std::move(own);
  ordered_json item = Item("Clip.2", clip.title, std::move(metadata), TimeRange(clip.fromStart, clip.length, rate));
  if (clip.speed != 1.0 || clip.reversed) {
    ordered_json warp;
    warp["OTIO_SCHEMA"] = "LinearTimeWarp.1";
    warp["metadata"] = ordered_json::object();
    warp["name"] = "";
    warp["effect_name"] = "LinearTimeWarp";
    warp["time_scalar"] = clip.reversed ? -clip.speed : clip.speed;
    item["effects"].push_back(std::move(warp));
  }
  item["media_references"]["DEFAULT_MEDIA"] = MediaReference(clip, rate, options);
  item["active_media_reference_key"] = "DEFAULT_MEDIA";
  return item;
}

// One marker's text as an element of the stack's "markers" (three levels
// deep). Its record goes in as the text CollectedRecordJSON wrote, spliced
// rather than parsed again: in a large export nearly everything is markers,
// and a record has two dozen fields.
void AppendMarker(std::string& out, const interchange::CollectedMarker& marker) {
  ordered_json item;
  item["OTIO_SCHEMA"] = "Marker.2";
  item["metadata"] = ordered_json::object();
  item["name"] = marker.name;
  item["color"] = interchange::MarkerColor(marker.type);
  item["marked_range"] = TimeRange(marker.spanStart, marker.spanLength, marker.rate);
  item["comment"] = marker.comment;
  std::string text = item.dump(4, ' ', false, ordered_json::error_handler_t::replace);
  // The first "metadata" of the text is the marker's own: only
  // "OTIO_SCHEMA" comes before it.
  static const std::string kEmpty = "\"metadata\": {}";
  text.replace(text.find(kEmpty), kEmpty.size(), "\"metadata\": {\"qelchrono\": " + marker.recordJSON + "}");
  out += "            ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "            ";  // strings hold no raw line breaks
  }
}

}  // namespace

std::string OTIOExport::Write(const SXMPMeta& document, const CollectRequest& request) {
  return Write(document, request, OTIOExportOptions{});
}

std::string OTIOExport::Write(const SXMPMeta& document, const CollectRequest& request,
                              const OTIOExportOptions& options) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);

  ordered_json stack = Item("Stack.1", "tracks", ordered_json::object(), nullptr);
  stack["children"] = ordered_json::array();
  for (int lane = 0; lane < composition.laneCount; ++lane) {
    ordered_json track = Item("Track.1", "V" + std::to_string(lane + 1), ordered_json::object(), nullptr);
    track["children"] = ordered_json::array();
    std::int64_t cursor = 0;
    for (const auto* clip : interchange::ClipsInLane(composition, lane)) {
      if (clip->place > cursor) track["children"].push_back(Gap(ticks::SaturatingSubtract(clip->place, cursor), composition.rate));
      track["children"].push_back(Clip(*clip, composition.rate, options));
      cursor = ticks::SaturatingAdd(clip->place, clip->length);
    }
    track["kind"] = "Video";
    stack["children"].push_back(std::move(track));
  }

  ordered_json own;
  own["instanceID"] = composition.instanceID;
  own["window"] = {{"start", request.start}, {"duration", request.duration}, {"options", request.options}};
  ordered_json timeline;
  timeline["OTIO_SCHEMA"] = "Timeline.1";
  timeline["metadata"]["qelchrono"] = std::move(own);
  timeline["name"] = composition.title;
  timeline["global_start_time"] = RationalTime(0, composition.rate);
  timeline["tracks"] = std::move(stack);
  std::string text = timeline.dump(4, ' ', false, ordered_json::error_handler_t::replace);
  if (composition.markers.empty()) return text + "\n";
  // The stack's markers go where its empty list stands: the first
  // "markers" key of the document (names are escaped, so no text before it
  // can hold that key).
  std::string markers = "\"markers\": [\n";
  for (std::size_t i = 0; i < composition.markers.size(); ++i) {
    if (i > 0) markers += ",\n";
    AppendMarker(markers, composition.markers[i]);
  }
  markers += "\n        ]";
  static const std::string kEmptyMarkers = "\"markers\": []";
  text.replace(text.find(kEmptyMarkers), kEmptyMarkers.size(), markers);
  return text + "\n";
}

}  // namespace qelchrono
