/*
 * Writes one video track of a composition as a CMX 3600 style edit list. Clips placed directly in
 * the top document become events in whole frames, which are spread over tracks so that none
 * overlap on the same one. Write keeps the asked-for track and hangs the markers on its events or
 * on filler events in the gaps. Record times stay relative to 0 until they are printed, when the
 * timecode start is added.
 */
#include <qelchrono/EDLExport.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <qelchrono/SaturatingTicks.h>

#include "interchange/Composition.h"
#include "interchange/LineText.h"
#include "interchange/Timecode.h"
#include "interchange/UrlText.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

// markers point into the Composition that Write holds, so events must not outlive it. A filler has
// the reel BL, no clip name and no url.
struct Event {
  std::string reel;
  std::string clipName;
  std::string url;
  std::int64_t sourceIn = 0;      // frames
  std::int64_t sourceLength = 0;  // source frames it plays
  std::int64_t recordIn = 0;      // frames on the top line, before the timecode start
  std::int64_t recordOut = 0;
  double speed = 1.0;             // source seconds per record second, negative backwards
  std::vector<const interchange::CollectedMarker*> markers;
};

// Eight letters or digits of the file name's stem, as reels are named.
std::string ReelName(const std::string& filePath) {
  std::string stem = filePath.substr(filePath.find_last_of('/') == std::string::npos ? 0
                                                                                     : filePath.find_last_of('/') + 1);
  // Cuts at the first dot: /a/B-roll 01.take2.mov gives B-roll 01 and then the reel Broll01. A
  // name with no letter or digit there becomes AX.
  stem = stem.substr(0, stem.find('.'));
  std::string reel;
  for (char c : stem)
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) && reel.size() < 8) reel += c;
  return reel.empty() ? "AX" : reel;
}

FrameRate ListRate(const interchange::Composition& composition, const EDLOptions& options) {
  // 0/0 means no rate was asked for; a half-given one such as 25/0 throws.
  if (options.rateNumerator != 0 || options.rateDenominator != 0) {
    if (options.rateNumerator <= 0 || options.rateDenominator <= 0)
      throw XMP_Error(kXMPErr_BadParam, "EDL rate must be positive");
    return FrameRate{options.rateNumerator, options.rateDenominator};
  }
  return composition.rate;
}

// The events of the top document's clips, each with its track (from 0):
// in order of record in, each on the first track free there.
std::vector<std::pair<Event, int>> Events(const interchange::Composition& composition, FrameRate rate) {
  std::vector<std::pair<Event, int>> events;
  for (const auto& clip : composition.clips) {
    if (clip.depth != 1) continue;
    Event event;
    event.reel = ReelName(clip.filePath);
    event.clipName = clip.title;
    if (!clip.filePath.empty()) event.url = interchange::FileUrl(clip.filePath);
    event.sourceIn = interchange::FramesFloor(clip.fromStart, rate);
    event.recordIn = interchange::FramesFloor(clip.place, rate);
    // The end is rounded down by itself, not as a length, so that a clip ending where the next one
    // starts gets the same frame and leaves no gap or overlap.
    event.recordOut = interchange::FramesFloor(ticks::SaturatingAdd(clip.place, clip.length), rate);
    event.speed = clip.reversed ? -clip.speed : clip.speed;
    // 50 record frames at speed 2 play 100 source frames. The cap keeps llround within 64 bits.
    const double played = static_cast<double>(event.recordOut - event.recordIn) * std::fabs(clip.speed);
    event.sourceLength = static_cast<std::int64_t>(std::llround(std::min(played, 1e15)));
    // Backwards, the event starts from the later source frame.
    if (event.speed < 0) event.sourceIn += event.sourceLength;
    // A clip that begins and ends in the same frame gets no event.
    if (event.recordOut > event.recordIn) events.emplace_back(std::move(event), 0);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.first.recordIn < b.first.recordIn; });
  // Holds the last record out of each track. Events over 0-50, 30-80 and 50-90 go to tracks 0, 1
  // and 0, as a track is free again at its end frame.
  std::vector<std::int64_t> trackEnds;
  for (auto& [event, track] : events) {
    std::size_t free = 0;
    while (free < trackEnds.size() && trackEnds[free] > event.recordIn) ++free;
    if (free == trackEnds.size()) trackEnds.push_back(0);
    trackEnds[free] = event.recordOut;
    track = static_cast<int>(free);
  }
  return events;
}

int Tracks(const std::vector<std::pair<Event, int>>& events) {
  // Starts at 1, so that a list without clips still has a track for its markers.
  int count = 1;
  for (const auto& [event, track] : events) count = std::max(count, track + 1);
  return count;
}

}  // namespace

int EDLExport::TrackCount(const SXMPMeta& document, const CollectRequest& request) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);
  return Tracks(Events(composition, composition.rate));
}

std::string EDLExport::Write(const SXMPMeta& document, const CollectRequest& request, const EDLOptions& options) {
  const interchange::Composition composition = interchange::GatherComposition(document, request);
  const FrameRate rate = ListRate(composition, options);
  if (options.timecodeStart < 0 || options.timecodeStart == CollectRequest::kTimeUnspecified)
    throw XMP_Error(kXMPErr_BadParam, "EDL timecode start must be a time from 0");
  const std::int64_t recordOffset = interchange::FramesFloor(options.timecodeStart, rate);

  const std::vector<std::pair<Event, int>> all = Events(composition, rate);
  const int trackCount = Tracks(all);
  // Set before the check below, so that the caller learns the count even when the track is
  // refused.
  if (options.trackCount) *options.trackCount = trackCount;
  if (options.track < 1 || options.track > trackCount) {
    const std::string message = "EDL track " + std::to_string(options.track) + " does not exist: the clips need " +
                                std::to_string(trackCount) + (trackCount == 1 ? " track" : " tracks");
    throw XMP_Error(kXMPErr_BadParam, message.c_str());
  }
  std::vector<Event> events;
  for (const auto& [event, track] : all)
    if (track == options.track - 1) events.push_back(event);

  // Each marker goes under the first event covering its frame; the others
  // under filler events that fill the gap around them.
  std::vector<Event> fillers;
  // A marker may sit on the very end: with an end and a marker at frame 100, the filler must reach
  // 101 to cover it.
  std::int64_t fillerEnd = interchange::FramesFloor(composition.end, rate);
  for (const auto& marker : composition.markers)
    fillerEnd = std::max(fillerEnd, interchange::FramesFloor(marker.spanStart, rate) + 1);
  for (const auto& marker : composition.markers) {
    const std::int64_t frame = interchange::FramesFloor(marker.spanStart, rate);
    // events holds the asked-for track alone, so a marker under another track's clip goes to a
    // filler here.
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
      // No event covers the frame, so each lies wholly before or after it: with events over 0-50
      // and 100-150, a marker at 70 gets the filler 50-100.
      for (const Event& e : events) {
        if (e.recordOut <= frame) gap.recordIn = std::max(gap.recordIn, e.recordOut);
        if (e.recordIn > frame) gap.recordOut = std::min(gap.recordOut, e.recordIn);
      }
      gap.sourceLength = gap.recordOut - gap.recordIn;
      fillers.push_back(gap);
      // push_back may have moved the fillers, so the iterator is taken anew.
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
    char line[512];
    // The number has three digits, so event 1000 is written 000. Backwards, the source out is the
    // smaller frame: a start of 100 and a length of 40 print 140 to 100.
    std::snprintf(line, sizeof line, "\n%03d  %-8s V     C        %s %s %s %s\n", ++number % 1000, event.reel.c_str(),
                  interchange::FormatTimecode(event.sourceIn, rate).c_str(),
                  interchange::FormatTimecode(event.sourceIn + (event.speed < 0 ? -1 : 1) * event.sourceLength, rate).c_str(),
                  interchange::FormatTimecode(recordOffset + event.recordIn, rate).c_str(),
                  interchange::FormatTimecode(recordOffset + event.recordOut, rate).c_str());
    out += line;
    // A backward clip at normal speed has -1.0 and gets this line too.
    if (event.speed != 1.0) {
      // Source frames per second, as CMX 3600 writes a motion effect (one
      // decimal when that is exact, else six).
      const double fps = event.speed * rate.AsDouble();
      char speed[64];
      // At 25 frames a speed of 2 is written 050.0. At 24000/1001 a speed of 1.5 is 35.964036,
      // which one decimal cannot hold, so it takes six.
      std::snprintf(speed, sizeof speed, "%05.1f", fps);
      if (std::fabs(std::strtod(speed, nullptr) - fps) > 1e-9) std::snprintf(speed, sizeof speed, "%.6f", fps);
      std::snprintf(line, sizeof line, "M2   %-8s  %s                %s\n", event.reel.c_str(), speed,
                    interchange::FormatFrameCount(event.sourceIn, rate).c_str());
      out += line;
    }
    if (!event.clipName.empty()) out += "* FROM CLIP NAME:  " + interchange::OneLine(event.clipName) + "\n";
    if (!event.url.empty()) out += "* FROM CLIP: " + event.url + "\n";
    for (const auto* marker : event.markers) {
      const std::int64_t frame = interchange::FramesFloor(marker->spanStart, rate);
      std::snprintf(line, sizeof line, "* LOC: %s %-7s ",
                    interchange::FormatFrameCount(event.sourceIn + frame - event.recordIn, rate).c_str(),
                    interchange::MarkerColor(marker->type));
      // Appended outside the fixed buffer, so a long name is not cut off.
      out += line + interchange::OneLine(marker->name) + "\n";
    }
  }
  return out;
}

}  // namespace qelchrono
