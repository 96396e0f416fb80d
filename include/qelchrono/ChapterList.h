#ifndef QELCHRONO_CHAPTERLIST_H
#define QELCHRONO_CHAPTERLIST_H

// Chapters as their consumers (WebVTT chapter tracks, ffmetadata, a video
// site's chapter list) expect them: one after the other without overlap or
// gap, each ending where the next begins.

#include <cstdint>
#include <string>
#include <vector>

#include <qelchrono/CollectedRecords.h>
#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>

namespace qelchrono {

// A marker as a chapter: its title and its span on the time line.
struct Chapter {
  std::int64_t start;
  std::int64_t end;
  std::string title;
  FrameRate rate;  // the marker's start rate
};

// The markers of `records` as sequential chapters: starts clamped to 0 and
// counted in whole milliseconds (what the chapter formats carry); markers
// starting in the same millisecond are one chapter whose titles are joined
// with " / "; each chapter ends where the next begins, the last at its own
// end when it has one, else at `timelineEnd` (TimelineEnd: the media's end
// when it is known), one second after its start when that is not later.
// Markers that end before 0 are left out.
QELCHRONO_API std::vector<Chapter> SequentialChapters(const Collection& records, std::int64_t timelineEnd);

}  // namespace qelchrono

#endif
