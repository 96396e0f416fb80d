// Reading xmpDM:Tracks into the document's track list.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/TrackListNames.h"
#include "records/KeywordCodec.h"
#include "time/ExternalTimeString.h"
#include "xmp/MarkerBulk.h"

namespace qelchrono {

namespace {

// A text of a record as a string of its own. The bulk read hands out views
// into the metadata object's storage, which are copied once, straight into
// the string the marker record then takes over.
std::string Text(const XMP_MarkerText& text) { return std::string(MarkerTextView(text)); }

// One record read from the toolkit as a marker of a track at
// trackNumerator/trackDenominator.
XMPTemporalMetadataInfo ToMarker(DMO_MarkerInfo& record, std::int64_t trackNumerator, std::int64_t trackDenominator) {
  std::string guid = Text(record.guid);
  const bool hasGuid = !guid.empty();
  std::vector<XMPCuePointParam> params;
  std::vector<XMPKeywordData> keywords;
  params.reserve(record.cuePoints.size());
  for (const XMP_MarkerCueEntry& entry : record.cuePoints) {
    const std::string_view key = MarkerTextView(entry.key);
    const std::string_view value = MarkerTextView(entry.value);
    if (key == tracks::kMarkerGuidKey) {
      if (!hasGuid) {
        guid.assign(value.data(), value.size());
      }
    } else if (key.substr(0, KeywordCodec::kPrefixLength) == KeywordCodec::kPrefix) {
      std::optional<XMPKeywordData> keyword = KeywordCodec::TryDecode(std::string(key), std::string(value));
      if (keyword) {
        keywords.push_back(std::move(*keyword));
      }
    } else {
      params.emplace_back(std::string(key), std::string(value));
    }
  }

  std::int64_t startNumerator = trackNumerator;
  std::int64_t startDenominator = trackDenominator;
  const std::int64_t start =
      ticks::TimeTextToTicks(MarkerTextView(record.startTime), trackNumerator, trackDenominator,
                             XMPDocOpsTemporal::kTicksPerSecond, &startNumerator, &startDenominator);
  std::int64_t durationNumerator = trackNumerator;
  std::int64_t durationDenominator = trackDenominator;
  const std::string_view durationText = MarkerTextView(record.duration);
  const std::int64_t duration =
      ticks::TimeTextToTicks(durationText.empty() ? std::string_view("0") : durationText, trackNumerator,
                             trackDenominator, XMPDocOpsTemporal::kTicksPerSecond, &durationNumerator,
                             &durationDenominator);

  XMPTemporalMetadataInfo marker(Text(record.name), Text(record.comment), start, startNumerator, startDenominator,
                                 duration, durationNumerator, durationDenominator, Text(record.type),
                                 Text(record.location), Text(record.target), Text(record.cuePointType),
                                 std::move(params), Text(record.speaker), Text(record.probability), std::move(guid),
                                 std::move(record.extension));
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
  RequireBound("ReadTrackList");
  m_cachedTrackData = true;

  const SXMPMeta& xmp = *m_xmpMetaPtr;
  const XMP_Index count = xmp.CountArrayItems(kXMP_NS_DM, tracks::kTracks);
  if (count > 0) {
    m_trackList.reserve(m_trackList.size() + static_cast<std::size_t>(count));
  }
  std::string itemPath;
  std::string markersPath;
  std::string name;
  std::string type;
  std::string frameRate;
  std::vector<DMO_MarkerInfo> records;
  for (XMP_Index index = 1; index <= count; ++index) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, tracks::kTracks, index, &itemPath);
    name.clear();
    type.clear();
    frameRate.clear();
    xmp.GetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kTrackName, &name, nullptr);
    xmp.GetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kTrackType, &type, nullptr);
    xmp.GetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kFrameRate, &frameRate, nullptr);
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
    if (!frameRate.empty()) {
      ParseExternalFrameRateString(frameRate.c_str(), &numerator, &denominator);
    }
    XMPTrack track(name.c_str(), type.c_str(), numerator, denominator);

    SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kMarkers, &markersPath);
    ReadMarkerInfos(xmp, kXMP_NS_DM, markersPath.c_str(), &records);
    for (DMO_MarkerInfo& record : records) {
      // Markers are usually stored in time order: the end is then the right
      // place and the hinted insertion takes constant time.
      track.AddMarker(track.MarkerListIteratorEnd(), ToMarker(record, numerator, denominator));
    }
    m_trackList.push_back(std::move(track));
  }
}

}  // namespace qelchrono
