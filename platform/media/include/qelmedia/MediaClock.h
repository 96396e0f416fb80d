#ifndef QELMEDIA_MEDIACLOCK_H
#define QELMEDIA_MEDIACLOCK_H

// The media's own clock as its container states it: the video frame rate,
// the duration, the start timecode and the audio sample rate. Read from the
// container's structure only (track headers, sample descriptions, format
// chunks, frame headers), never by decoding media data.
//
// Every field is optional: a still image has none, an audio file no frame
// rate, a file whose timing structures are missing or damaged leaves the
// field open rather than failing (the XMP can still be read and written).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qelmedia/Export.h"

namespace qelmedia {

// An exact ratio, denominator > 0, in lowest terms.
struct Rational {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  friend bool operator==(const Rational& a, const Rational& b) {
    return a.numerator == b.numerator && a.denominator == b.denominator;
  }
  friend bool operator!=(const Rational& a, const Rational& b) { return !(a == b); }
};

struct MediaClock {
  // Video frames per second, exact: 25/1, 24000/1001, 30000/1001.
  std::optional<Rational> frameRate;
  // The file's timecode counts drop-frame (QuickTime tmcd flag).
  bool dropFrame = false;
  // The media's length in seconds, exact at the container's time scale
  // (for example 10/1, or 480000/48000 reduced).
  std::optional<Rational> duration;
  // The start timecode as the file states it, "HH:MM:SS:FF" (";" before the
  // frames when drop-frame); from an MP4/MOV tmcd track.
  std::optional<std::string> startTimecode;
  // The start as seconds: the tmcd timecode's time, or a WAV bext
  // TimeReference over the sample rate.
  std::optional<Rational> startTime;
  // Audio samples per second of the first audio track or stream.
  std::optional<std::uint32_t> sampleRate;

  bool IsEmpty() const {
    return !frameRate && !duration && !startTimecode && !startTime && !sampleRate;
  }
};

// The clock of the media file at `path` (MP4/M4A/3GP, MOV, WAV/RF64, AVI,
// MP3; other formats give an empty clock). Raises MediaError only when the
// file cannot be opened or read.
QELMEDIA_API MediaClock ReadMediaClock(const std::string& path);

// The same over bytes already in memory (`name` appears in errors).
QELMEDIA_API MediaClock ReadMediaClockFromBytes(std::string_view bytes, const std::string& name = "<memory>");

}  // namespace qelmedia

#endif
