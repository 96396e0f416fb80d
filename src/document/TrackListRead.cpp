// Reading xmpDM:Tracks into the document's track list.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/TrackRecords.h"
#include "time/ExternalTimeString.h"
#include "core/CompositionNames.h"
#include "core/DocumentTracks.h"

namespace qelchrono {

namespace tracks {

// Turns the stored track array into XMPTrack objects with their markers. For each item,
// ReadTrackList has ReadTrackItem fetch the name, type, frame rate and raw marker records;
// ToMarker then converts each record, using DecodeTimes for start and duration, and the marker
// goes into the new track. The track's frame rate is passed down all the way because the time
// texts are decoded against it. One scratch object is shared by all items and carries paths from
// one step to the next.
void ReadTrackFields(const SXMPMeta& xmp, XMP_Index index, TrackItem* item, TrackItemScratch* scratch) {
  core::FindTracks(xmp, nullptr, &scratch->tracks);
  core::ReadTrackHeader(xmp, scratch->tracks, index, &scratch->itemPath, &scratch->header, &scratch->frameRate);
  item->name.assign(scratch->header.name.c_str());
  item->type.assign(scratch->header.type.c_str());
  item->numerator = scratch->header.rateNumerator;
  item->denominator = scratch->header.rateDenominator;
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, scratch->itemPath.c_str(), kXMP_NS_DM, core::kMarkers,
                                    &scratch->markersPath);
}

void ReadTrackItem(const SXMPMeta& xmp, XMP_Index index, TrackItem* item, std::vector<DMO_MarkerInfo>* records,
                   TrackItemScratch* scratch) {
  // Has to run first: it leaves in scratch the markers path that the next call reads from.
  ReadTrackFields(xmp, index, item, scratch);
  ReadMarkerInfos(xmp, kXMP_NS_DM, scratch->markersPath.c_str(), records);
}

RecordTimes DecodeTimes(const DMO_MarkerInfo& record, std::int64_t trackNumerator, std::int64_t trackDenominator) {
  // Both rates are preset to the track's, so a rate the decoder does not set stays the track's.
  // Start and duration keep separate rates because each text is decoded on its own.
  RecordTimes times{0, trackNumerator, trackDenominator, 0, trackNumerator, trackDenominator};
  times.start = ticks::TimeTextToTicks(MarkerTextView(record.startTime), trackNumerator, trackDenominator,
                                       XMPDocOpsTemporal::kTicksPerSecond, &times.startNumerator,
                                       &times.startDenominator);
  const std::string_view durationText = MarkerTextView(record.duration);
  // An empty duration text is decoded as "0", while an empty start text is passed on as it is.
  times.duration = ticks::TimeTextToTicks(durationText.empty() ? std::string_view("0") : durationText,
                                          trackNumerator, trackDenominator, XMPDocOpsTemporal::kTicksPerSecond,
                                          &times.durationNumerator, &times.durationDenominator);
  return times;
}

}  // namespace tracks

namespace {

// A text of a record as a string of its own. The bulk read hands out views
// into the metadata object's storage, which are copied once, straight into
// the string the marker record then takes over.
std::string Text(const XMP_MarkerText& text) { return std::string(MarkerTextView(text)); }

// One record read from the toolkit as a marker of a track at
// trackNumerator/trackDenominator.
XMPTemporalMetadataInfo ToMarker(DMO_MarkerInfo& record, std::int64_t trackNumerator, std::int64_t trackDenominator) {
  std::vector<XMPCuePointParam> params;
  std::vector<XMPKeywordData> keywords;
  params.reserve(record.cuePoints.size());
  // Splits the cue points three ways: plain key and value pairs go to params, keywords to their
  // own list, and the guid comes back as a view, which is copied into a string when the marker is
  // built.
  const std::string_view guid = tracks::DecodeCuePoints(
      record, [&params](std::string_view key, std::string_view value) { params.emplace_back(std::string(key), std::string(value)); },
      [&keywords](XMPKeywordData&& keyword) { keywords.push_back(std::move(keyword)); });
  const tracks::RecordTimes times = tracks::DecodeTimes(record, trackNumerator, trackDenominator);

  XMPTemporalMetadataInfo marker(Text(record.name), Text(record.comment), times.start, times.startNumerator,
                                 times.startDenominator, times.duration, times.durationNumerator,
                                 times.durationDenominator, Text(record.type), Text(record.location),
                                 Text(record.target), Text(record.cuePointType), std::move(params),
                                 Text(record.speaker), Text(record.probability), std::string(guid),
                                 std::move(record.extension));
  // The constructor call above takes no keywords, so they are added afterwards, in the order they
  // were decoded.
  for (XMPKeywordData& keyword : keywords) {
    marker.AddKeyword(std::move(keyword));
  }
  return marker;
}

}  // namespace

void XMPDocOpsTemporal::ReadTrackList() {
  if (m_cachedTrackData) {
    return;
  }
  // Comes before the flag is set, so if this check throws, the list does not count as read and a
  // later call tries again.
  RequireBound("ReadTrackList");
  // Once set, a failure below leaves the tracks read so far in place, and the next call returns at
  // once instead of appending them a second time.
  m_cachedTrackData = true;

  const SXMPMeta& xmp = *m_xmpMetaPtr;
  const XMP_Index count = xmp.CountArrayItems(kXMP_NS_DM, core::kTracks);
  // The guard keeps a count that is not positive out of the cast to an unsigned size. The new
  // tracks are appended, so with 2 already held and 3 stored, room for 5 is reserved.
  if (count > 0) {
    m_trackList.reserve(m_trackList.size() + static_cast<std::size_t>(count));
  }
  tracks::TrackItem item;
  tracks::TrackItemScratch scratch;
  std::vector<DMO_MarkerInfo> records;
  // XMP array items are numbered from 1, so the last one is count itself.
  for (XMP_Index index = 1; index <= count; ++index) {
    tracks::ReadTrackItem(xmp, index, &item, &records, &scratch);
    XMPTrack track(item.name.c_str(), item.type.c_str(), item.numerator, item.denominator);
    // Not const, because ToMarker moves the extension out of the record; a record can be converted
    // only once.
    for (DMO_MarkerInfo& record : records) {
      // Markers are usually stored in time order: the end is then the right
      // place and the hinted insertion takes constant time.
      track.AddMarker(track.MarkerListIteratorEnd(), ToMarker(record, item.numerator, item.denominator));
    }
    // Added only after its markers are in, so a track whose markers fail to convert does not enter
    // the list half filled.
    m_trackList.push_back(std::move(track));
  }
}

}  // namespace qelchrono
