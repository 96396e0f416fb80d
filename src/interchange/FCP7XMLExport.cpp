/*
 * Turns a gathered composition into an xmeml version 5 text holding one sequence.
 * GatherComposition supplies clips, markers and a rate; ListRate settles the rate that every tick
 * value is then converted at, so all elements count the same frames. Write works out the sequence
 * length first, because it comes before the tracks in the output, then emits one video track per
 * lane and finally the markers, as children of the sequence. The text grows in a single Writer
 * whose depth sets the indentation, so elements must be opened and closed in nesting order.
 */
#include <qelchrono/FCP7XMLExport.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/Timecode.h"
#include "interchange/UrlText.h"
#include "interchange/XmlEscape.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

struct Writer {
  std::string out;
  // One step per open element. Each Open needs its Close: below zero the cast to size_t would ask
  // for an enormous indent.
  int depth = 0;

  // The attributes go in unescaped and must bring their own leading space; only Leaf escapes its
  // text.
  void Open(const std::string& tag, const std::string& attributes = "") {
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
    out += "<" + tag + attributes + ">\n";
    ++depth;
  }
  void Close(const std::string& tag) {
    --depth;
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
    out += "</" + tag + ">\n";
  }
  void Leaf(const std::string& tag, const std::string& text) {
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
    out += "<" + tag + ">" + interchange::XmlAttribute(text) + "</" + tag + ">\n";
  }
  void Leaf(const std::string& tag, std::int64_t value) { Leaf(tag, std::to_string(value)); }
  void Rate(FrameRate rate) {
    Open("rate");
    Leaf("timebase", interchange::NominalFramesPerSecond(rate));
    Leaf("ntsc", rate.denominator == 1001 ? "TRUE" : "FALSE");
    Close("rate");
  }
  void Parameter(const char* id, const std::string& value) {
    Open("parameter");
    Leaf("parameterid", id);
    Leaf("name", id);
    Leaf("value", value);
    Close("parameter");
  }
};

// The rate the list counts in: the document's when xmeml can say it.
FrameRate ListRate(FrameRate rate) {
  // 30000/1001 with a nominal 30 is kept, since 30 * 1000 matches; any other rate becomes the
  // whole nominal rate over 1, as timebase and ntsc can express nothing else.
  const std::int64_t timebase = interchange::NominalFramesPerSecond(rate);
  if (rate.denominator == 1001 && rate.numerator == timebase * 1000) return rate;
  return FrameRate{timebase, 1};
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::string FCP7XMLExport::Write(const SXMPMeta& document, const CollectRequest& request) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);
  const FrameRate rate = ListRate(composition.rate);
  auto frames = [&](std::int64_t ticks) { return interchange::FramesFloor(ticks, rate); };
  // Adding half a frame before flooring rounds to the closest frame: 2.6 frames becomes 3.1, then
  // 3. The addition saturates, so times near the limit cannot wrap.
  auto nearest = [&](std::int64_t ticks) {
    return interchange::FramesFloor(ticks::SaturatingAdd(ticks, interchange::TicksOfFrames(1, rate) / 2), rate);
  };

  std::int64_t end = frames(std::max<std::int64_t>(composition.end, 0));
  for (const auto& clip : composition.clips) end = std::max(end, nearest(ticks::SaturatingAdd(clip.place, clip.length)));
  // A marker occupies its frame, so one at frame 100 needs a sequence of at least 101.
  for (const auto& marker : composition.markers) end = std::max(end, frames(marker.spanStart) + 1);

  Writer w;
  w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n";
  w.Open("xmeml", " version=\"5\"");
  w.Open("sequence", " id=\"sequence-1\"");
  w.Leaf("name", composition.title);
  w.Leaf("duration", end);
  w.Rate(rate);
  w.Open("timecode");
  w.Rate(rate);
  w.Leaf("string", interchange::FormatTimecode(0, rate));
  w.Leaf("frame", 0);
  w.Leaf("displayformat", interchange::IsDropFrame(rate) ? "DF" : "NDF");
  w.Close("timecode");
  w.Open("media");
  w.Open("video");
  int item = 0;
  // Without lanes, one empty track is still written.
  for (int lane = 0; lane < std::max(composition.laneCount, 1); ++lane) {
    w.Open("track");
    std::int64_t cursor = 0;
    for (const auto* clip : interchange::ClipsInLane(composition, lane)) {
      // Rounding must not make clips overlap or vanish. A clip from 10.2 to 10.4 frames rounds to
      // 10 and 10, is stretched to 10..11, and the next one in the lane then starts at 11 or
      // later.
      const std::int64_t start = std::max(nearest(clip->place), cursor);
      const std::int64_t stop = std::max(nearest(ticks::SaturatingAdd(clip->place, clip->length)), start + 1);
      cursor = stop;
      const std::int64_t in = nearest(clip->fromStart);
      // Source frames used: 100 track frames at speed 0.5 play 50. The cap keeps the value within
      // what llround can return.
      const std::int64_t played = static_cast<std::int64_t>(std::llround(
          std::min(static_cast<double>(stop - start) * std::fabs(clip->speed), 1e15)));
      // Counts on across lanes, which keeps clipitem and file ids unique in the document.
      ++item;
      w.Open("clipitem", " id=\"clipitem-" + std::to_string(item) + "\"");
      w.Leaf("name", clip->title);
      w.Leaf("duration", in + std::max<std::int64_t>(played, 1));
      w.Rate(rate);
      w.Leaf("start", start);
      w.Leaf("end", stop);
      w.Leaf("in", in);
      w.Leaf("out", in + std::max<std::int64_t>(played, 1));
      w.Open("file", " id=\"file-" + std::to_string(item) + "\"");
      w.Leaf("name", clip->title);
      if (!clip->filePath.empty()) w.Leaf("pathurl", interchange::FileUrl(clip->filePath));
      w.Rate(rate);
      w.Leaf("duration", in + std::max<std::int64_t>(played, 1));
      w.Close("file");
      if (clip->speed != 1.0 || clip->reversed) {
        w.Open("filter");
        w.Open("effect");
        w.Leaf("name", "Time Remap");
        w.Leaf("effectid", "timeremap");
        w.Leaf("effectcategory", "motion");
        w.Leaf("effecttype", "motion");
        w.Leaf("mediatype", "video");
        w.Parameter("variablespeed", "0");
        // A percentage: speed 0.5 is written as 50. Direction goes into the reverse parameter,
        // while in stays below out.
        w.Parameter("speed", Number(clip->speed * 100.0));
        w.Parameter("reverse", clip->reversed ? "TRUE" : "FALSE");
        w.Parameter("frameblending", "FALSE");
        w.Close("effect");
        w.Close("filter");
      }
      w.Close("clipitem");
    }
    w.Close("track");
  }
  w.Close("video");
  w.Close("media");
  for (const auto& marker : composition.markers) {
    w.Open("marker");
    w.Leaf("name", marker.name);
    w.Leaf("comment", marker.comment);
    const std::int64_t in = frames(marker.spanStart);
    w.Leaf("in", in);
    // A marker with a length keeps at least one frame: from 10.2 to 10.3 gives in 10, out 11. An
    // out of -1 means no duration.
    w.Leaf("out", marker.spanLength > 0 ? std::max(nearest(ticks::SaturatingAdd(marker.spanStart, marker.spanLength)), in + 1) : -1);
    w.Close("marker");
  }
  w.Close("sequence");
  w.Close("xmeml");
  return w.out;
}

}  // namespace qelchrono
