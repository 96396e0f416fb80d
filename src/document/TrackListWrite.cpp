// Writing the document's track list as xmpDM:Tracks.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/TrackListNames.h"
#include "records/KeywordCodec.h"
#include "time/ExternalTimeString.h"
#include "xmp/MarkerBulk.h"

namespace qelchrono {

namespace {

// Texts the records point at that no marker holds itself: the time strings
// and the encoded keywords. A deque never moves what it holds, so pointers
// into it stay valid while more texts are added.
class TextStore {
 public:
  void Clear() { m_texts.clear(); }
  std::string* Add() { return &m_texts.emplace_back(); }
  const std::string& Add(std::string text) { return m_texts.emplace_back(std::move(text)); }

 private:
  std::deque<std::string> m_texts;
};

// The time text of `ticks`: at the marker's own rate, written into the text,
// when that rate is set (both numbers non-zero) and differs from the
// track's; otherwise at the track's rate without it.
void AppendTime(std::string* out, std::int64_t ticks, std::int64_t numerator, std::int64_t denominator,
                std::int64_t trackNumerator, std::int64_t trackDenominator) {
  const bool ownRate = numerator != 0 && denominator != 0 &&
                       (numerator != trackNumerator || denominator != trackDenominator);
  if (ownRate) {
    ticks::AppendTimeText(out, ticks, numerator, denominator, XMPDocOpsTemporal::kTicksPerSecond, true);
  } else {
    ticks::AppendTimeText(out, ticks, trackNumerator, trackDenominator, XMPDocOpsTemporal::kTicksPerSecond, false);
  }
}

void SetText(XMP_MarkerText* field, const std::string* text) { SetMarkerText(field, *text); }

void AddCue(DMO_MarkerInfo* record, std::string_view key, std::string_view value) {
  XMP_MarkerCueEntry entry{};
  SetMarkerText(&entry.key, key);
  SetMarkerText(&entry.value, value);
  record->cuePoints.push_back(entry);
}

// The record of one marker of a track; its texts point into the marker and
// into `store`.
void FillRecord(DMO_MarkerInfo* record, const XMPTemporalMetadataInfo& marker, const std::string& trackType,
                std::int64_t trackNumerator, std::int64_t trackDenominator, TextStore* store) {
  typedef XMPTemporalMetadataInfo Info;
  std::string* start = store->Add();
  AppendTime(start, marker.GetStartTime(), marker.GetStartTimeFrameRateNumerator(),
             marker.GetStartTimeFrameRateDenominator(), trackNumerator, trackDenominator);
  SetMarkerText(&record->startTime, *start);
  if (marker.GetDuration() != 0) {
    std::string* duration = store->Add();
    AppendTime(duration, marker.GetDuration(), marker.GetDurationFrameRateNumerator(),
               marker.GetDurationFrameRateDenominator(), trackNumerator, trackDenominator);
    SetMarkerText(&record->duration, *duration);
  }
  SetText(&record->comment, marker.GetMarkerFieldPtr(Info::kInfoField_Comment));
  SetText(&record->name, marker.GetMarkerFieldPtr(Info::kInfoField_Name));
  SetText(&record->location, marker.GetMarkerFieldPtr(Info::kInfoField_Location));
  SetText(&record->target, marker.GetMarkerFieldPtr(Info::kInfoField_Target));
  const std::string& type = *marker.GetMarkerFieldPtr(Info::kInfoField_MarkerType);
  if (type != trackType) {
    SetMarkerText(&record->type, type);
  }
  SetText(&record->cuePointType, marker.GetMarkerFieldPtr(Info::kInfoField_CuePointType));
  SetText(&record->speaker, marker.GetMarkerFieldPtr(Info::kInfoField_Speaker));
  SetText(&record->probability, marker.GetMarkerFieldPtr(Info::kInfoField_Probability));
  const std::string& identifier = *marker.GetMarkerFieldPtr(Info::kInfoField_MarkerID);
  SetMarkerText(&record->guid, identifier);
  record->extension = marker.GetExtension();

  const std::vector<XMPCuePointParam>& params = marker.GetCuePointParamList();
  const std::vector<XMPKeywordData>& keywords = marker.GetKeywords();
  record->cuePoints.reserve(params.size() + (identifier.empty() ? 0 : 1) + keywords.size());
  for (const XMPCuePointParam& param : params) {
    AddCue(record, *param.GetKeyPtr(), *param.GetValuePtr());
  }
  if (!identifier.empty()) {
    AddCue(record, tracks::kMarkerGuidKey, identifier);
  }
  for (const XMPKeywordData& keyword : keywords) {
    const XMPCuePointParam encoded = KeywordCodec::Encode(keyword);
    AddCue(record, store->Add(*encoded.GetKeyPtr()), store->Add(*encoded.GetValuePtr()));
  }
}

}  // namespace

void XMPDocOpsTemporal::WriteTrackList() {
  RequireBound("WriteTrackList");
  SXMPMeta& xmp = *m_xmpMetaPtr;
  xmp.DeleteProperty(kXMP_NS_DM, tracks::kTracks);

  std::string itemPath;
  std::string markersPath;
  std::string text;
  std::vector<DMO_MarkerInfo> records;
  TextStore store;
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, tracks::kTracks, kXMP_ArrayLastItem, &itemPath);
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kMarkers, &markersPath);
  for (const XMPTrack& track : m_trackList) {
    xmp.AppendArrayItem(kXMP_NS_DM, tracks::kTracks, kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
    track.GetTrackName(&text);
    if (!text.empty()) {
      xmp.SetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kTrackName, text);
    }
    std::string trackType;
    track.GetTrackType(&trackType);
    if (!trackType.empty()) {
      xmp.SetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kTrackType, trackType);
    }
    const std::int64_t numerator = track.GetFrameRateNumerator();
    const std::int64_t denominator = track.GetFrameRateDenominator();
    CreateExternalFrameRateString(&text, numerator, denominator);
    xmp.SetStructField(kXMP_NS_DM, itemPath.c_str(), kXMP_NS_DM, tracks::kFrameRate, text);

    const XMPTrack::MarkerMap& markers = track.GetMarkers();
    records.clear();
    records.resize(markers.size());
    store.Clear();
    std::size_t next = 0;
    for (const auto& startAndMarker : markers) {
      FillRecord(&records[next++], startAndMarker.second, trackType, numerator, denominator, &store);
    }
    WriteMarkerInfos(&xmp, kXMP_NS_DM, markersPath.c_str(), records);
  }
}

}  // namespace qelchrono
