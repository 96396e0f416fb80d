#ifndef QELMEDIA_NATIVECHAPTER_H
#define QELMEDIA_NATIVECHAPTER_H

// One chapter as a container stores it for players: a start, an end and a
// title. Times are seconds, exact at the container's own time scale
// (milliseconds in ID3 CHAP frames, the chapter track's time scale or 100 ns
// in MP4/MOV, nanoseconds in Matroska).

#include <string>

#include "qelmedia/MediaClock.h"

namespace qelmedia {

struct NativeChapter {
  Rational start;      // seconds from the start of the media
  Rational end;        // seconds; not before start
  std::string title;   // UTF-8, may be empty

  friend bool operator==(const NativeChapter& a, const NativeChapter& b) {
    return a.start == b.start && a.end == b.end && a.title == b.title;
  }
  friend bool operator!=(const NativeChapter& a, const NativeChapter& b) { return !(a == b); }
};

}  // namespace qelmedia

#endif
