#ifndef QELCHRONO_TOOLS_FORMAT_CHAPTERLIST_H
#define QELCHRONO_TOOLS_FORMAT_CHAPTERLIST_H

// Chapters as their consumers expect them: chosen by marker type, one after
// the other without overlap or gap, each ending where the next begins.

#include <string>
#include <vector>

#include "model/Collection.h"

namespace qelchrono::tool {

// "Chapter,Cue" -> {"Chapter", "Cue"}; empty for "". UsageError for an
// empty name in the list.
std::vector<std::string> ParseTypeList(const std::string& text);

// A marker record's type: its own, else its track's.
const std::string& MarkerTypeOf(const XMPTemporalMetadataInfo& info);

// True when some marker record has this type (compared ignoring case).
bool HasMarkerType(const Collection& records, const std::string& type);

// Keeps the marker records whose type is one of `types` (ignoring case), and
// every record that is not a marker; the others are dropped in place (a
// large collection is not copied to filter it).
void KeepMarkerTypes(Collection& records, const std::vector<std::string>& types);

// The markers as sequential chapters: starts clamped to 0 and counted in
// whole milliseconds (what the chapter formats carry); markers starting in
// the same millisecond are one chapter whose titles are joined with " / ";
// each chapter ends where the next begins, the last at its own end when it
// has one, else at `timelineEnd` (one second after its start when that is
// not later). Markers that end before 0 are left out.
std::vector<Chapter> SequentialChapters(const Collection& records, std::int64_t timelineEnd);

}  // namespace qelchrono::tool

#endif
