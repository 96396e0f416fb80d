// webvtt: the chapters as the cues of a WebVTT chapters track.

#include <cinttypes>
#include <cstdio>

#include "format/Formats.h"

namespace qelchrono::tool {
namespace {

constexpr std::int64_t kTicksPerMillisecond = XMPDocOpsTemporal::kTicksPerSecond / 1000;

std::string Timestamp(std::int64_t ticks) {
  if (ticks < 0) ticks = 0;
  // Rounded to the nearest millisecond without forming ticks + half, which
  // passes INT64_MAX for a cue that runs to the end of the time line.
  std::int64_t ms = ticks / kTicksPerMillisecond + (ticks % kTicksPerMillisecond >= kTicksPerMillisecond / 2 ? 1 : 0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02d:%02d.%03d", ms / 3600000, static_cast<int>(ms / 60000 % 60),
                static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
  return buf;
}

// Cue text is a small markup language: escape its three special characters
// (which also keeps "-->" out) and keep it on one line.
std::string CueText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r':
      case '\n': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatWebVtt(const std::vector<Chapter>& chapters) {
  // Chapters follow one another (SequentialChapters), so the cues neither
  // overlap nor leave gaps, as a chapters track must.
  std::string out = "WEBVTT\n";
  int index = 0;
  for (const Chapter& chapter : chapters) {
    out += "\nchapter-" + std::to_string(++index) + "\n" + Timestamp(chapter.start) + " --> " +
           Timestamp(chapter.end) + "\n" + CueText(chapter.title) + "\n";
  }
  return out;
}

}  // namespace qelchrono::tool
