#ifndef QELCHRONO_DOCUMENT_TRACKRECORDS_H
#define QELCHRONO_DOCUMENT_TRACKRECORDS_H

// Reading the items of xmpDM:Tracks and decoding their marker records, shared
// by the document's track reader and by ReadAllMarkers so that both give the
// same tracks, times, identifiers, cue points and errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/XMPKeywordData.h>
#include <xmptoolkit/XMP.h>

#include "document/TrackListNames.h"
#include "core/DocumentTracks.h"
#include "records/KeywordCodec.h"
#include "xmp/MarkerBulk.h"

namespace qelchrono {
namespace tracks {

// The fields of one xmpDM:Tracks item. Name and type end at their first NUL,
// as the track records built from them always have.
struct TrackItem {
  std::string name;
  std::string type;
  std::int64_t numerator = 1;
  std::int64_t denominator = 1;
};

// Scratch texts reused from one item to the next.
struct TrackItemScratch {
  core::TrackArray tracks;
  core::TrackHeader header;
  std::string itemPath;
  std::string markersPath;
  std::string frameRate;
};

// Reads the fields of item `index` (1-based) of xmpDM:Tracks into *item and
// leaves the path of its markers array in scratch->markersPath.
void ReadTrackFields(const SXMPMeta& xmp, XMP_Index index, TrackItem* item, TrackItemScratch* scratch);

// Reads item `index` (1-based) of xmpDM:Tracks: its fields into *item and its
// marker records into *records.
void ReadTrackItem(const SXMPMeta& xmp, XMP_Index index, TrackItem* item, std::vector<DMO_MarkerInfo>* records,
                   TrackItemScratch* scratch);

// A record's times in ticks with the rate each was given at (the track's
// unless the text names its own), stored forwards: a negative duration runs
// back from the start and is turned round (see ForwardSpan).
struct RecordTimes {
  std::int64_t start;
  std::int64_t startNumerator;
  std::int64_t startDenominator;
  std::int64_t duration;
  std::int64_t durationNumerator;
  std::int64_t durationDenominator;
};

// The times as written, before any turning round (an empty duration is 0).
RecordTimes DecodeTimes(const DMO_MarkerInfo& record, std::int64_t trackNumerator, std::int64_t trackDenominator);

// True when the span runs backwards; it is then stored forwards, with results
// outside int64 held at the nearest of -INT64_MAX and INT64_MAX.
bool ForwardSpan(std::int64_t* start, std::int64_t* duration);

// Walks a record's cue points: onParam(key, value) for each plain parameter,
// onKeyword(XMPKeywordData&&) for each keyword that decodes (others are
// dropped). Returns the record's identifier: its guid field, or when that is
// empty the value of its (last) marker_guid cue point.
template <class OnParam, class OnKeyword>
std::string_view DecodeCuePoints(const DMO_MarkerInfo& record, OnParam&& onParam, OnKeyword&& onKeyword) {
  std::string_view guid = MarkerTextView(record.guid);
  const bool hasGuid = !guid.empty();
  for (const XMP_MarkerCueEntry& entry : record.cuePoints) {
    const std::string_view key = MarkerTextView(entry.key);
    const std::string_view value = MarkerTextView(entry.value);
    if (key == kMarkerGuidKey) {
      if (!hasGuid) {
        guid = value;
      }
    } else if (key.substr(0, KeywordCodec::kPrefixLength) == KeywordCodec::kPrefix) {
      std::optional<XMPKeywordData> keyword = KeywordCodec::TryDecode(std::string(key), std::string(value));
      if (keyword) {
        onKeyword(std::move(*keyword));
      }
    } else {
      onParam(key, value);
    }
  }
  return guid;
}

}  // namespace tracks
}  // namespace qelchrono

#endif
