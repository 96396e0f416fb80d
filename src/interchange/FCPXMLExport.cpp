#include <qelchrono/FCPXMLExport.h>

#include <algorithm>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/Timecode.h"
#include "interchange/UrlText.h"
#include "interchange/XmlEscape.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;
using interchange::RationalSeconds;
using interchange::XmlAttribute;

// A time moved to the frame boundary at or before it: a marker sits on the
// frame that holds its start.
std::int64_t OnFrame(std::int64_t ticks, FrameRate rate) {
  return interchange::TicksOfFrames(interchange::FramesFloor(ticks, rate), rate);
}
// The nearest frame boundary (halves up): both ends of a clip, so that
// clips that meet still meet.
std::int64_t NearestFrame(std::int64_t ticks, FrameRate rate) {
  const std::int64_t frame = interchange::TicksOfFrames(1, rate);
  return OnFrame(ticks::SaturatingAdd(ticks, frame / 2), rate);
}
// The frame boundary at or after it: a sequence covers its last frame.
std::int64_t UpToFrame(std::int64_t ticks, FrameRate rate) {
  const std::int64_t floor = OnFrame(ticks, rate);
  return floor >= ticks ? floor : interchange::TicksOfFrames(interchange::FramesFloor(ticks, rate) + 1, rate);
}
// A marker's length in whole frames, the nearest count; a marker with a
// length keeps at least one frame.
std::int64_t FrameLength(std::int64_t ticks, FrameRate rate) {
  if (ticks <= 0) return 0;
  const std::int64_t frames = interchange::FramesFloor(ticks::SaturatingAdd(ticks, interchange::TicksOfFrames(1, rate) / 2), rate);
  return interchange::TicksOfFrames(std::max<std::int64_t>(frames, 1), rate);
}

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + XmlAttribute(value) + "\"";
}

// A marker at `local` in its parent element's own time, on frames. Chapter
// markers are chapter-markers, cues completed to-do markers, other types
// plain markers (the README's table).
std::string MarkerElement(const interchange::CollectedMarker& marker, std::int64_t local, FrameRate rate,
                          const std::string& indent) {
  const bool chapter = marker.type == "Chapter";
  std::string element = indent + (chapter ? "<chapter-marker" : "<marker");
  element += Attr("start", RationalSeconds(local));
  element += Attr("duration", RationalSeconds(FrameLength(marker.spanLength, rate)));
  element += Attr("value", marker.name);
  if (!marker.comment.empty()) element += Attr("note", marker.comment);
  if (chapter) element += Attr("posterOffset", "0s");
  if (marker.type == "Cue") element += Attr("completed", "1");
  return element + "/>\n";
}

}  // namespace

std::string FCPXMLExport::Write(const SXMPMeta& document, const CollectRequest& request) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);
  const FrameRate rate = composition.rate;
  const std::int64_t frame = interchange::TicksOfFrames(1, rate);

  // A clip at its own speed (1, forward) shows its media from its
  // from-part's start; a retimed or reversed one gets a timeMap from its
  // local time 0 .. duration onto the source it plays (linear), its start 0.
  struct ClipTimes {
    std::int64_t offset, start, duration;
    bool retimed = false;
    std::int64_t sourceStart = 0, sourceLength = 0;
  };
  std::vector<ClipTimes> times;
  std::int64_t end = UpToFrame(std::max<std::int64_t>(composition.end, 0), rate);
  for (const auto& clip : composition.clips) {
    ClipTimes t;
    t.offset = NearestFrame(clip.place, rate);
    t.duration = std::max(ticks::SaturatingSubtract(NearestFrame(ticks::SaturatingAdd(clip.place, clip.length), rate), t.offset), frame);
    t.retimed = clip.speed != 1.0 || clip.reversed;
    t.sourceStart = NearestFrame(clip.fromStart, rate);
    const long double played = std::min<long double>(static_cast<long double>(t.duration) * clip.speed, 4.0e18L);
    t.sourceLength = t.retimed ? NearestFrame(static_cast<std::int64_t>(played), rate) : t.duration;
    t.start = t.retimed ? 0 : t.sourceStart;
    end = std::max(end, t.offset + t.duration);
    times.push_back(t);
  }
  if (end <= 0) end = frame;

  // Each marker on the clip of the document that holds it (the first one
  // covering it when that document is placed more than once), else on the
  // gap, in sequence time: so is a marker of a retimed clip, whose own time
  // readers map differently.
  std::vector<std::vector<const interchange::CollectedMarker*>> clipMarkers(composition.clips.size());
  std::vector<const interchange::CollectedMarker*> gapMarkers;
  for (const auto& marker : composition.markers) {
    std::size_t found = composition.clips.size();
    for (std::size_t i = 0; i < composition.clips.size() && found == composition.clips.size(); ++i)
      if (composition.clips[i].instanceID == marker.containingInstanceID && !times[i].retimed &&
          times[i].offset <= marker.spanStart &&
          marker.spanStart <= times[i].offset + times[i].duration)
        found = i;
    if (found == composition.clips.size()) gapMarkers.push_back(&marker);
    else clipMarkers[found].push_back(&marker);
  }

  const std::string formatID = "r1";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n\n<fcpxml version=\"1.9\">\n";
  out += "    <resources>\n";
  out += "        <format" + Attr("id", formatID) +
         Attr("frameDuration", RationalSeconds(frame)) + "/>\n";
  for (std::size_t i = 0; i < composition.clips.size(); ++i) {
    const auto& clip = composition.clips[i];
    out += "        <asset" + Attr("id", "r" + std::to_string(i + 2)) + Attr("name", clip.title) +
           Attr("uid", clip.instanceID) + Attr("start", RationalSeconds(times[i].sourceStart)) +
           Attr("duration", RationalSeconds(std::max(times[i].sourceLength, frame))) + Attr("hasVideo", "1") + Attr("format", formatID) +
           ">\n";
    if (!clip.filePath.empty())
      out += "            <media-rep" + Attr("kind", "original-media") + Attr("src", interchange::FileUrl(clip.filePath)) +
             "/>\n";
    out += "        </asset>\n";
  }
  out += "    </resources>\n";
  out += "    <library>\n        <event" + Attr("name", composition.title) + ">\n";
  out += "            <project" + Attr("name", composition.title) + Attr("uid", composition.instanceID) + ">\n";
  out += "                <sequence" + Attr("format", formatID) + Attr("duration", RationalSeconds(end)) +
         Attr("tcStart", "0s") + Attr("tcFormat", interchange::IsDropFrame(rate) ? "DF" : "NDF") + ">\n";
  out += "                    <spine>\n";
  out += "                        <gap" + Attr("name", "Gap") + Attr("offset", "0s") + Attr("start", "0s") +
         Attr("duration", RationalSeconds(end)) + ">\n";
  const std::string inner = "                            ";
  for (std::size_t i = 0; i < composition.clips.size(); ++i) {
    const auto& clip = composition.clips[i];
    out += inner + "<asset-clip" + Attr("ref", "r" + std::to_string(i + 2)) + Attr("lane", std::to_string(clip.lane + 1)) +
           Attr("offset", RationalSeconds(times[i].offset)) + Attr("name", clip.title) +
           Attr("start", RationalSeconds(times[i].start)) + Attr("duration", RationalSeconds(times[i].duration)) +
           Attr("format", formatID);
    if (clipMarkers[i].empty() && !times[i].retimed) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    if (times[i].retimed) {
      const std::int64_t first = clip.reversed ? times[i].sourceStart + times[i].sourceLength : times[i].sourceStart;
      const std::int64_t last = clip.reversed ? times[i].sourceStart : times[i].sourceStart + times[i].sourceLength;
      out += inner + "    <timeMap>\n";
      out += inner + "        <timept" + Attr("time", "0s") + Attr("value", RationalSeconds(first)) +
             Attr("interp", "linear") + "/>\n";
      out += inner + "        <timept" + Attr("time", RationalSeconds(times[i].duration)) +
             Attr("value", RationalSeconds(last)) + Attr("interp", "linear") + "/>\n";
      out += inner + "    </timeMap>\n";
    }
    for (const auto* marker : clipMarkers[i]) {
      const std::int64_t onTop = OnFrame(marker->spanStart, rate);
      out += MarkerElement(*marker, ticks::SaturatingAdd(times[i].start, ticks::SaturatingSubtract(onTop, times[i].offset)),
                           rate, inner + "    ");
    }
    out += inner + "</asset-clip>\n";
  }
  for (const auto* marker : gapMarkers) out += MarkerElement(*marker, OnFrame(marker->spanStart, rate), rate, inner);
  out += "                        </gap>\n                    </spine>\n                </sequence>\n";
  out += "            </project>\n        </event>\n    </library>\n</fcpxml>\n";
  return out;
}

}  // namespace qelchrono
