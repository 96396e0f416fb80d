#include <qelchrono/EDLExport.h>

#include <algorithm>
#include <cstdio>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/LineText.h"
#include "interchange/Timecode.h"
#include "interchange/UrlText.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

struct Event {
  std::string reel;
  std::string clipName;
  std::string url;
  std::int64_t sourceIn = 0;  // frames
  std::int64_t recordIn = 0;  // frames on the top line, before the timecode start
  std::int64_t recordOut = 0;
  std::vector<const interchange::CollectedMarker*> markers;
};

// Eight letters or digits of the file name's stem, as reels are named.
std::string ReelName(const std::string& filePath) {
  std::string stem = filePath.substr(filePath.find_last_of('/') == std::string::npos ? 0
                                                                                     : filePath.find_last_of('/') + 1);
  stem = stem.substr(0, stem.find('.'));
  std::string reel;
  for (char c : stem)
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) && reel.size() < 8) reel += c;
  return reel.empty() ? "AX" : reel;
}

}  // namespace

std::string EDLExport::Write(const SXMPMeta& document, const CollectRequest& request, const EDLOptions& options) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);
  FrameRate rate = composition.rate;
  if (options.rateNumerator != 0 || options.rateDenominator != 0) {
    if (options.rateNumerator <= 0 || options.rateDenominator <= 0)
      throw XMP_Error(kXMPErr_BadParam, "EDL rate must be positive");
    rate = FrameRate{options.rateNumerator, options.rateDenominator};
  }
  if (options.timecodeStart < 0 || options.timecodeStart == CollectRequest::kTimeUnspecified)
    throw XMP_Error(kXMPErr_BadParam, "EDL timecode start must be a time from 0");
  const std::int64_t recordOffset = interchange::FramesFloor(options.timecodeStart, rate);

  std::vector<Event> events;
  for (const auto& clip : composition.clips) {
    if (clip.depth != 1) continue;
    Event event;
    event.reel = ReelName(clip.filePath);
    event.clipName = clip.title;
    if (!clip.filePath.empty()) event.url = interchange::FileUrl(clip.filePath);
    event.sourceIn = interchange::FramesFloor(clip.fromStart, rate);
    event.recordIn = interchange::FramesFloor(clip.place, rate);
    event.recordOut = interchange::FramesFloor(ticks::SaturatingAdd(clip.place, clip.length), rate);
    if (event.recordOut > event.recordIn) events.push_back(std::move(event));
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.recordIn < b.recordIn; });

  // Each marker goes under the first event covering its frame; the others
  // under filler events that fill the gap around them.
  std::vector<Event> fillers;
  std::int64_t fillerEnd = interchange::FramesFloor(composition.end, rate);
  for (const auto& marker : composition.markers)
    fillerEnd = std::max(fillerEnd, interchange::FramesFloor(marker.spanStart, rate) + 1);
  for (const auto& marker : composition.markers) {
    const std::int64_t frame = interchange::FramesFloor(marker.spanStart, rate);
    auto covering = std::find_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.recordIn <= frame && frame < e.recordOut; });
    if (covering != events.end()) {
      covering->markers.push_back(&marker);
      continue;
    }
    auto filler = std::find_if(fillers.begin(), fillers.end(),
                               [&](const Event& e) { return e.recordIn <= frame && frame < e.recordOut; });
    if (filler == fillers.end()) {
      Event gap;
      gap.reel = "BL";
      gap.recordIn = 0;
      gap.recordOut = fillerEnd;
      for (const Event& e : events) {
        if (e.recordOut <= frame) gap.recordIn = std::max(gap.recordIn, e.recordOut);
        if (e.recordIn > frame) gap.recordOut = std::min(gap.recordOut, e.recordIn);
      }
      fillers.push_back(gap);
      filler = fillers.end() - 1;
    }
    filler->markers.push_back(&marker);
  }
  events.insert(events.end(), fillers.begin(), fillers.end());
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.recordIn < b.recordIn; });

  std::string out = "TITLE: " + interchange::OneLine(composition.title) + "\n";
  out += interchange::IsDropFrame(rate) ? "FCM: DROP FRAME\n" : "FCM: NON-DROP FRAME\n";
  int number = 0;
  for (const Event& event : events) {
    const std::int64_t length = event.recordOut - event.recordIn;
    char line[512];
    std::snprintf(line, sizeof line, "\n%03d  %-8s V     C        %s %s %s %s\n", ++number % 1000, event.reel.c_str(),
                  interchange::FormatTimecode(event.sourceIn, rate).c_str(),
                  interchange::FormatTimecode(event.sourceIn + length, rate).c_str(),
                  interchange::FormatTimecode(recordOffset + event.recordIn, rate).c_str(),
                  interchange::FormatTimecode(recordOffset + event.recordOut, rate).c_str());
    out += line;
    if (!event.clipName.empty()) out += "* FROM CLIP NAME:  " + interchange::OneLine(event.clipName) + "\n";
    if (!event.url.empty()) out += "* FROM CLIP: " + event.url + "\n";
    for (const auto* marker : event.markers) {
      const std::int64_t frame = interchange::FramesFloor(marker->spanStart, rate);
      std::snprintf(line, sizeof line, "* LOC: %s %-7s ",
                    interchange::FormatTimecode(event.sourceIn + frame - event.recordIn, rate).c_str(),
                    interchange::MarkerColor(marker->type));
      out += line + interchange::OneLine(marker->name) + "\n";
    }
  }
  return out;
}

}  // namespace qelchrono
