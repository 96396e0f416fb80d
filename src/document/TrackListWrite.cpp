// Writing the document's track list as xmpDM:Tracks, and the record filling
// and item writing it shares with WriteAllMarkers.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/TrackListNames.h"
#include "document/TrackRecordWrite.h"
#include "records/KeywordCodec.h"
#include "time/ExternalTimeString.h"
#include "xmp/MarkerBulk.h"

namespace qelchrono {

namespace tracks {

namespace {

XMP_MarkerCueEntry CueEntry(std::string_view key, std::string_view value) {
  XMP_MarkerCueEntry entry{};
  SetMarkerText(&entry.key, key);
  SetMarkerText(&entry.value, value);
  return entry;
}

}  // namespace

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

const std::string& RecordTextStore::Duration(std::int64_t ticks, std::int64_t numerator, std::int64_t denominator,
                                             std::int64_t trackNumerator, std::int64_t trackDenominator) {
  const std::int64_t key[5] = {ticks, numerator, denominator, trackNumerator, trackDenominator};
  if (m_lastDuration != nullptr && std::equal(key, key + 5, m_lastDurationKey)) return *m_lastDuration;
  std::string* text = Add();
  AppendTime(text, ticks, numerator, denominator, trackNumerator, trackDenominator);
  std::copy(key, key + 5, m_lastDurationKey);
  m_lastDuration = text;
  return *text;
}

void FillRecord(DMO_MarkerInfo* record, const RecordSource& source, const TrackItem& item, RecordTextStore* store) {
  const RecordTimes& times = source.times;
  std::string* start = store->Add();
  AppendTime(start, times.start, times.startNumerator, times.startDenominator, item.numerator, item.denominator);
  SetMarkerText(&record->startTime, *start);
  if (times.duration != 0) {
    SetMarkerText(&record->duration, store->Duration(times.duration, times.durationNumerator,
                                                     times.durationDenominator, item.numerator, item.denominator));
  }
  SetMarkerText(&record->comment, source.comment);
  SetMarkerText(&record->name, source.name);
  SetMarkerText(&record->location, source.location);
  SetMarkerText(&record->target, source.target);
  if (source.type != item.type) {
    SetMarkerText(&record->type, source.type);
  }
  SetMarkerText(&record->cuePointType, source.cuePointType);
  SetMarkerText(&record->speaker, source.speaker);
  SetMarkerText(&record->probability, source.probability);
  SetMarkerText(&record->guid, source.identifier);
  if (source.extension != nullptr) {
    record->extension = *source.extension;
  }

  const std::size_t keywordCount = source.keywords != nullptr ? source.keywords->size() : 0;
  const std::size_t cueCount = source.paramCount + (source.identifier.empty() ? 0 : 1) + keywordCount;
  if (cueCount == 0) {
    return;
  }
  std::vector<XMP_MarkerCueEntry>& cues = record->cuePoints;
  cues.reserve(cueCount);
  cues.insert(cues.end(), source.params, source.params + source.paramCount);
  if (!source.identifier.empty()) {
    cues.push_back(CueEntry(kMarkerGuidKey, source.identifier));
  }
  for (std::size_t i = 0; i < keywordCount; ++i) {
    const XMPCuePointParam encoded = KeywordCodec::Encode((*source.keywords)[i]);
    const std::string& key = store->Add(*encoded.GetKeyPtr());
    cues.push_back(CueEntry(key, store->Add(*encoded.GetValuePtr())));
  }
}

void ResetRecords(std::vector<DMO_MarkerInfo>* records, std::size_t count) {
  const std::size_t kept = std::min(count, records->size());
  for (std::size_t i = 0; i < kept; ++i) {
    // Field by field, so that the cue list keeps its room.
    DMO_MarkerInfo& record = (*records)[i];
    for (XMP_MarkerText* text : {&record.startTime, &record.duration, &record.comment, &record.name, &record.location,
                                 &record.target, &record.type, &record.cuePointType, &record.speaker,
                                 &record.probability, &record.guid}) {
      *text = XMP_MarkerText{};
    }
    record.cuePoints.clear();
    record.extension.reset();
    record.extensionPtr = nullptr;
    record.extensionRelease = nullptr;
  }
  records->resize(count);
}

void BeginTrackItems(SXMPMeta* xmp, TrackWriteScratch* scratch) {
  xmp->DeleteProperty(kXMP_NS_DM, kTracks);
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_DM, kTracks, kXMP_ArrayLastItem, &scratch->itemPath);
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_DM, scratch->itemPath.c_str(), kXMP_NS_DM, kMarkers,
                                    &scratch->markersPath);
}

namespace {

// Appends an item to xmpDM:Tracks with the fields of `item`.
void AppendItemFields(SXMPMeta* xmp, const TrackItem& item, TrackWriteScratch* scratch) {
  const char* const itemPath = scratch->itemPath.c_str();
  xmp->AppendArrayItem(kXMP_NS_DM, kTracks, kXMP_PropArrayIsUnordered, nullptr, kXMP_PropValueIsStruct);
  if (!item.name.empty()) {
    xmp->SetStructField(kXMP_NS_DM, itemPath, kXMP_NS_DM, kTrackName, item.name);
  }
  if (!item.type.empty()) {
    xmp->SetStructField(kXMP_NS_DM, itemPath, kXMP_NS_DM, kTrackType, item.type);
  }
  XMPDocOpsTemporal::CreateExternalFrameRateString(&scratch->frameRate, item.numerator, item.denominator);
  xmp->SetStructField(kXMP_NS_DM, itemPath, kXMP_NS_DM, kFrameRate, scratch->frameRate);
}

}  // namespace

void AppendTrackItem(SXMPMeta* xmp, const TrackItem& item, std::size_t markerCount, const MarkerInfoFill& fill,
                     TrackWriteScratch* scratch) {
  AppendItemFields(xmp, item, scratch);
  WriteMarkerInfoStream(xmp, kXMP_NS_DM, scratch->markersPath.c_str(), markerCount, fill);
}

}  // namespace tracks

namespace {

// Markers whose records are made and handed to the toolkit at once: few
// enough that the records and their texts are still in cache when the
// toolkit reads them, and one small set of records serves every track.
constexpr std::size_t kPartSize = 256;

typedef XMPTemporalMetadataInfo Info;
typedef XMPTrack::MarkerMap::const_iterator MarkerPlace;

// The markers of a track lie in the nodes of a map, scattered on the heap
// and each over several cache lines, so that walking the map waits for one
// node after another. The walk is made once, before the write, along a few
// stretches of the map at the same time (their nodes are fetched side by
// side); the fill then reads the list, fetching a marker some places ahead
// while one is being read, and the texts and cue points of a nearer one once
// its node has arrived.
constexpr std::size_t kWalkStretches = 4;
constexpr std::size_t kStretchedWalk = 64;  // markers at least
constexpr std::size_t kNodePrefetchDistance = 8;
constexpr std::size_t kTextPrefetchDistance = 4;

// The markers of the map in order, into *places.
void ListMarkers(const XMPTrack::MarkerMap& markers, std::vector<const Info*>* places) {
  places->clear();
  places->reserve(markers.size());
  // A short track is walked as it is.
  if (markers.size() < kStretchedWalk) {
    for (const auto& startAndMarker : markers) places->push_back(&startAndMarker.second);
    return;
  }
  // Stretches split at start times spread evenly between the first and the
  // last; each begins at the first marker of its split time, so together
  // they hold every marker once, in order.
  const std::int64_t first = markers.begin()->first;
  const std::int64_t last = std::prev(markers.end())->first;
  MarkerPlace bounds[kWalkStretches + 1];
  bounds[0] = markers.begin();
  bounds[kWalkStretches] = markers.end();
  // first + span x k / stretches, without overflow: span fits in 64 bits
  // unsigned, and so does every part of the sum.
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  for (std::size_t k = 1; k < kWalkStretches; ++k) {
    const std::uint64_t offset = span / kWalkStretches * k + span % kWalkStretches * k / kWalkStretches;
    bounds[k] = markers.lower_bound(static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + offset));
  }
  std::vector<const Info*> stretch[kWalkStretches];
  MarkerPlace at[kWalkStretches];
  for (std::size_t k = 0; k < kWalkStretches; ++k) at[k] = bounds[k];
  for (bool walking = true; walking;) {
    walking = false;
    for (std::size_t k = 0; k < kWalkStretches; ++k) {
      if (at[k] == bounds[k + 1]) continue;
      stretch[k].push_back(&at[k]->second);
      ++at[k];
      walking = true;
    }
  }
  for (const std::vector<const Info*>& part : stretch) places->insert(places->end(), part.begin(), part.end());
}

void PrefetchNode(const Info* marker) {
  const char* const first = reinterpret_cast<const char*>(marker);
  for (std::size_t offset = 0; offset < sizeof(Info); offset += 64) __builtin_prefetch(first + offset);
}

void PrefetchTexts(const Info& marker) {
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_Name)->data());
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_Comment)->data());
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_MarkerID)->data());
  const std::vector<XMPCuePointParam>& params = marker.GetCuePointParamList();
  if (!params.empty()) __builtin_prefetch(params.data());
}

}  // namespace

void XMPDocOpsTemporal::WriteTrackList() {
  RequireBound("WriteTrackList");
  SXMPMeta& xmp = *m_xmpMetaPtr;
  tracks::TrackWriteScratch scratch;
  tracks::BeginTrackItems(&xmp, &scratch);

  tracks::TrackItem item;
  std::vector<XMP_MarkerCueEntry> params;
  tracks::RecordTextStore store;
  std::vector<const Info*> places;  // the markers of one track, in order
  for (const XMPTrack& track : m_trackList) {
    track.GetTrackName(&item.name);
    track.GetTrackType(&item.type);
    item.numerator = track.GetFrameRateNumerator();
    item.denominator = track.GetFrameRateDenominator();

    const XMPTrack::MarkerMap& markers = track.GetMarkers();
    ListMarkers(markers, &places);
    const MarkerInfoFill fill = [&](std::size_t first, std::vector<DMO_MarkerInfo>* records) {
      const std::size_t count = std::min(kPartSize, places.size() - first);
      tracks::ResetRecords(records, count);
      store.Clear();
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = first + i;
        if (index + kNodePrefetchDistance < places.size()) PrefetchNode(places[index + kNodePrefetchDistance]);
        if (index + kTextPrefetchDistance < places.size()) PrefetchTexts(*places[index + kTextPrefetchDistance]);
        const Info& marker = *places[index];
        params.clear();
        for (const XMPCuePointParam& param : marker.GetCuePointParamList()) {
          XMP_MarkerCueEntry entry{};
          SetMarkerText(&entry.key, *param.GetKeyPtr());
          SetMarkerText(&entry.value, *param.GetValuePtr());
          params.push_back(entry);
        }
        tracks::RecordSource source;
        source.name = *marker.GetMarkerFieldPtr(Info::kInfoField_Name);
        source.comment = *marker.GetMarkerFieldPtr(Info::kInfoField_Comment);
        source.type = *marker.GetMarkerFieldPtr(Info::kInfoField_MarkerType);
        source.location = *marker.GetMarkerFieldPtr(Info::kInfoField_Location);
        source.target = *marker.GetMarkerFieldPtr(Info::kInfoField_Target);
        source.cuePointType = *marker.GetMarkerFieldPtr(Info::kInfoField_CuePointType);
        source.speaker = *marker.GetMarkerFieldPtr(Info::kInfoField_Speaker);
        source.probability = *marker.GetMarkerFieldPtr(Info::kInfoField_Probability);
        source.identifier = *marker.GetMarkerFieldPtr(Info::kInfoField_MarkerID);
        source.times = tracks::RecordTimes{marker.GetStartTime(),
                                           marker.GetStartTimeFrameRateNumerator(),
                                           marker.GetStartTimeFrameRateDenominator(),
                                           marker.GetDuration(),
                                           marker.GetDurationFrameRateNumerator(),
                                           marker.GetDurationFrameRateDenominator()};
        source.params = params.data();
        source.paramCount = params.size();
        source.keywords = &marker.GetKeywords();
        source.extension = &marker.GetExtension();
        tracks::FillRecord(&(*records)[i], source, item, &store);
      }
    };
    tracks::AppendTrackItem(&xmp, item, markers.size(), fill, &scratch);
  }
}

}  // namespace qelchrono
