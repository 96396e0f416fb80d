// Search hits as an OpenTimelineIO timeline: one track, one clip per file
// (in the order of the hits, each after the one before), the file's hits as
// markers of its clip, in the clip's own time.

#include <qelchrono/ArchiveIndex.h>

#include <algorithm>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/OTIOItems.h"
#include "index/Schema.h"

namespace qelchrono {
namespace {

namespace otio = interchange::otio;
using otio::ordered_json;
using interchange::FrameRate;

// A clip lasts until its last hit ends, at least a second.
constexpr std::int64_t kShortestClip = interchange::kTicksPerSecond;

// Both parts of the rate must be above zero, so a hit that states none (0/0) is written at the
// tick rate. The clip built below falls back differently, to 25/1.
FrameRate RateOf(const SearchHit& hit) {
  if (hit.rateNumerator > 0 && hit.rateDenominator > 0) return FrameRate{hit.rateNumerator, hit.rateDenominator};
  return interchange::kTickRate;
}

// Dates a marker by the same MarkerSpan that OTIOTimeline uses for the clip's length, so a
// marker's end does not pass the end of its clip.
ordered_json MarkerOf(const SearchHit& hit) {
  const auto [spanStart, spanEnd] = index::MarkerSpan(hit.start, hit.duration);
  // An unspecified end is a special value and not a time, so it must not enter the subtraction;
  // such a marker gets length 0.
  const std::int64_t length = spanEnd == kTickUnspecified ? 0 : spanEnd - spanStart;
  ordered_json marker;
  marker["OTIO_SCHEMA"] = "Marker.2";
  // With exceptions switched off, malformed text gives a discarded value instead of ending the
  // whole export.
  marker["metadata"]["qelchrono"] = ordered_json::parse(hit.json, nullptr, false);
  marker["name"] = hit.name;
  marker["color"] = interchange::MarkerColor(hit.type);
  marker["marked_range"] = otio::TimeRange(spanStart, length, RateOf(hit));
  marker["comment"] = hit.comment;
  return marker;
}

}  // namespace

std::string ArchiveIndex::OTIOTimeline(const std::vector<SearchHit>& hits, const std::string& name) {
  ordered_json track = otio::Item("Track.1", "V1", ordered_json::object(), nullptr);
  track["children"] = ordered_json::array();
  for (std::size_t first = 0; first < hits.size();) {
    // Only neighbouring hits are grouped, so hits of files A, A, B, A give three clips. The run
    // holds at least one hit, which is why the outer loop moves on each time.
    std::size_t last = first;
    while (last < hits.size() && hits[last].file == hits[first].file) ++last;
    FrameRate rate{25, 1};
    std::int64_t end = 0;
    ordered_json markers = ordered_json::array();
    for (std::size_t i = first; i < last; ++i) {
      const auto [spanStart, spanEnd] = index::MarkerSpan(hits[i].start, hits[i].duration);
      if (spanEnd != kTickUnspecified) end = std::max(end, spanEnd);
      // The start counts too, so a hit without an end still lies within the clip: spans 10 to 30
      // and 50 to unspecified give an end of 50.
      end = std::max(end, spanStart);
      markers.push_back(MarkerOf(hits[i]));
    }
    // The first hit with a usable rate sets the clip's rate; without one it stays 25/1.
    for (std::size_t i = first; i < last; ++i)
      if (hits[i].rateNumerator > 0 && hits[i].rateDenominator > 0) {
        rate = RateOf(hits[i]);
        break;
      }
    const std::int64_t length = std::max(end, kShortestClip);
    ordered_json own;
    own["file"] = hits[first].file;
    ordered_json metadata;
    metadata["qelchrono"] = std::move(own);
    ordered_json clip = otio::Item("Clip.2", hits[first].file, std::move(metadata), otio::TimeRange(0, length, rate));
    clip["markers"] = std::move(markers);
    clip["media_references"]["DEFAULT_MEDIA"] = otio::MediaReference(hits[first].file);
    clip["active_media_reference_key"] = "DEFAULT_MEDIA";
    track["children"].push_back(std::move(clip));
    first = last;
  }
  track["kind"] = "Video";
  ordered_json stack = otio::Item("Stack.1", "tracks", ordered_json::object(), nullptr);
  stack["children"] = ordered_json::array({std::move(track)});
  ordered_json timeline;
  timeline["OTIO_SCHEMA"] = "Timeline.1";
  timeline["metadata"] = ordered_json::object();
  timeline["name"] = name;
  timeline["global_start_time"] = otio::RationalTime(0, FrameRate{25, 1});
  timeline["tracks"] = std::move(stack);
  // The replace handler writes invalid UTF-8 as the replacement character, where the default
  // handler would throw.
  return timeline.dump(4, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace qelchrono
