#ifndef QELCHRONO_DOCUMENT_TRACKRECORDWRITE_H
#define QELCHRONO_DOCUMENT_TRACKRECORDWRITE_H

// Writing the items of xmpDM:Tracks from marker records, shared by the
// document's track writer and by WriteAllMarkers so that both write the same
// item fields, time texts, identifiers and cue points, and fail alike.
//
//   tracks::TrackWriteScratch scratch;
//   tracks::BeginTrackItems(&xmp, &scratch);          // drops xmpDM:Tracks
//   for each track:
//     fill = [&](first, records) {                    // a part at a time
//       tracks::ResetRecords(records, partCount);
//       store.Clear();
//       for each marker of the part: tracks::FillRecord(&(*records)[i], source, item, &store);
//     };
//     tracks::AppendTrackItem(&xmp, item, markerCount, fill, &scratch);

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/XMPKeywordData.h>
#include <xmptoolkit/XMP.h>

#include "document/TrackRecords.h"

namespace qelchrono {
namespace tracks {

// Texts the records point at that no marker holds itself: the time strings
// and the encoded keywords. A deque never moves what it holds, so pointers
// into it stay valid while more texts are added.
class RecordTextStore {
 public:
  void Clear() {
    m_texts.clear();
    m_lastDuration = nullptr;
  }
  std::string* Add() { return &m_texts.emplace_back(); }
  const std::string& Add(std::string text) { return m_texts.emplace_back(std::move(text)); }

  // The time text of a duration (see AppendTime); the text made for the one
  // before when this one is the same, as neighbouring markers mostly last
  // equally long.
  const std::string& Duration(std::int64_t ticks, std::int64_t numerator, std::int64_t denominator,
                              std::int64_t trackNumerator, std::int64_t trackDenominator);

 private:
  std::deque<std::string> m_texts;
  // The last duration added and its text; null when there is none.
  const std::string* m_lastDuration = nullptr;
  std::int64_t m_lastDurationKey[5] = {};
};

// Appends the time text of `ticks`: at the marker's own rate, written into
// the text, when that rate is set (both numbers non-zero) and differs from
// the track's; otherwise at the track's rate without it.
void AppendTime(std::string* out, std::int64_t ticks, std::int64_t numerator, std::int64_t denominator,
                std::int64_t trackNumerator, std::int64_t trackDenominator);

// One marker as its record shows it. The texts are UTF-8 and must stay valid
// until the record has been written; the times are stored forwards (see
// ForwardSpan), each with the rate it was given at (0/0: the track's).
// `params` are the cue point parameters, written first; the identifier
// follows as a marker_guid cue point when it is not empty, then `keywords`
// (may be null) in their encoded form.
struct RecordSource {
  std::string_view name;
  std::string_view comment;
  std::string_view type;
  std::string_view location;
  std::string_view target;
  std::string_view cuePointType;
  std::string_view speaker;
  std::string_view probability;
  std::string_view identifier;
  RecordTimes times{};
  const XMP_MarkerCueEntry* params = nullptr;
  std::size_t paramCount = 0;
  const std::vector<XMPKeywordData>* keywords = nullptr;
  const std::shared_ptr<void>* extension = nullptr;  // null: none
};

// Fills a record reset by ResetRecords from `source`, for a marker of the
// track `item` (a type equal to the track's is left out, a zero duration is
// not written). Texts that no source holds go into *store.
void FillRecord(DMO_MarkerInfo* record, const RecordSource& source, const TrackItem& item, RecordTextStore* store);

// Makes *records hold `count` empty records. Records kept from an earlier
// track keep the room of their cue point lists, so that a writer reusing
// one vector for all its tracks allocates those lists once.
void ResetRecords(std::vector<DMO_MarkerInfo>* records, std::size_t count);

// Paths reused from one item to the next.
struct TrackWriteScratch {
  std::string itemPath;
  std::string markersPath;
  std::string frameRate;
};

// Removes xmpDM:Tracks, before the items are appended again.
void BeginTrackItems(SXMPMeta* xmp, TrackWriteScratch* scratch);

// Appends one item to xmpDM:Tracks: its name and type when not empty, its
// frame rate, and the markers of `markerCount` records in order (none when
// 0), which `fill` gives a part at a time (see WriteMarkerInfoStream). The
// toolkit's errors for a bad text (205, 5) and an exception from fill come
// after the item's own fields have been appended, with the item's markers
// not written.
void AppendTrackItem(SXMPMeta* xmp, const TrackItem& item, std::size_t markerCount, const MarkerInfoFill& fill,
                     TrackWriteScratch* scratch);

}  // namespace tracks
}  // namespace qelchrono

#endif
