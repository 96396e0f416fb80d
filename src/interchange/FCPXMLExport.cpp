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

// A time moved to the frame boundary at or before it: clips sit on frames.
std::int64_t OnFrame(std::int64_t ticks, FrameRate rate) {
  return interchange::TicksOfFrames(interchange::FramesFloor(ticks, rate), rate);
}
// The frame boundary at or after it: a sequence covers its last frame.
std::int64_t UpToFrame(std::int64_t ticks, FrameRate rate) {
  const std::int64_t floor = OnFrame(ticks, rate);
  return floor >= ticks ? floor : interchange::TicksOfFrames(interchange::FramesFloor(ticks, rate) + 1, rate);
}

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + XmlAttribute(value) + "\"";
}

// A marker at `local` in its parent element's own time. Chapter markers are
// chapter-markers, cues completed to-do markers, other types plain markers
// (the README's table).
std::string MarkerElement(const interchange::CollectedMarker& marker, std::int64_t local, const std::string& indent) {
  const bool chapter = marker.type == "Chapter";
  std::string element = indent + (chapter ? "<chapter-marker" : "<marker");
  element += Attr("start", RationalSeconds(local));
  element += Attr("duration", RationalSeconds(marker.spanLength));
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

  struct ClipTimes {
    std::int64_t offset, start, duration;
  };
  std::vector<ClipTimes> times;
  std::int64_t end = UpToFrame(std::max<std::int64_t>(composition.end, 0), rate);
  for (const auto& clip : composition.clips) {
    ClipTimes t;
    t.offset = OnFrame(clip.place, rate);
    t.start = OnFrame(clip.fromStart, rate);
    t.duration = std::max(ticks::SaturatingSubtract(UpToFrame(ticks::SaturatingAdd(clip.place, clip.length), rate), t.offset), frame);
    end = std::max(end, t.offset + t.duration);
    times.push_back(t);
  }
  if (end <= 0) end = frame;

  // Each marker on the clip of the document that holds it (the first one
  // covering it when that document is placed more than once), else on the gap.
  std::vector<std::vector<const interchange::CollectedMarker*>> clipMarkers(composition.clips.size());
  std::vector<const interchange::CollectedMarker*> gapMarkers;
  for (const auto& marker : composition.markers) {
    std::size_t found = composition.clips.size();
    for (std::size_t i = 0; i < composition.clips.size() && found == composition.clips.size(); ++i)
      if (composition.clips[i].instanceID == marker.containingInstanceID && times[i].offset <= marker.spanStart &&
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
           Attr("uid", clip.instanceID) + Attr("start", RationalSeconds(times[i].start)) +
           Attr("duration", RationalSeconds(times[i].duration)) + Attr("hasVideo", "1") + Attr("format", formatID) +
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
    if (clipMarkers[i].empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    for (const auto* marker : clipMarkers[i])
      out += MarkerElement(*marker, ticks::SaturatingAdd(times[i].start, ticks::SaturatingSubtract(marker->spanStart, times[i].offset)), inner + "    ");
    out += inner + "</asset-clip>\n";
  }
  for (const auto* marker : gapMarkers) out += MarkerElement(*marker, marker->spanStart, inner);
  out += "                        </gap>\n                    </spine>\n                </sequence>\n";
  out += "            </project>\n        </event>\n    </library>\n</fcpxml>\n";
  return out;
}

}  // namespace qelchrono
