// Writing the document's track list as xmpDM:Tracks, and the record filling
// and item writing it shares with WriteAllMarkers.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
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

typedef XMPTrack::MarkerMap::const_iterator MarkerPlace;

// The markers of a track lie in the nodes of a map, scattered on the heap
// and each over several cache lines: a marker some places ahead is fetched
// while one is being read, and the texts and cue points of a nearer one
// once its node has arrived.
constexpr std::size_t kNodePrefetchDistance = 8;
constexpr std::size_t kTextPrefetchDistance = 4;

void PrefetchNode(MarkerPlace place) {
  const char* const first = reinterpret_cast<const char*>(&*place);
  for (std::size_t offset = 0; offset < sizeof(*place); offset += 64) __builtin_prefetch(first + offset);
}

void PrefetchTexts(const XMPTemporalMetadataInfo& marker) {
  typedef XMPTemporalMetadataInfo Info;
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_Name)->data());
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_Comment)->data());
  __builtin_prefetch(marker.GetMarkerFieldPtr(Info::kInfoField_MarkerID)->data());
  const std::vector<XMPCuePointParam>& params = marker.GetCuePointParamList();
  if (!params.empty()) __builtin_prefetch(params.data());
}

// An iterator `distance` places ahead of another, or at the end.
MarkerPlace Ahead(MarkerPlace place, MarkerPlace end, std::size_t distance) {
  for (std::size_t i = 0; i < distance && place != end; ++i) ++place;
  return place;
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
  typedef XMPTemporalMetadataInfo Info;
  for (const XMPTrack& track : m_trackList) {
    track.GetTrackName(&item.name);
    track.GetTrackType(&item.type);
    item.numerator = track.GetFrameRateNumerator();
    item.denominator = track.GetFrameRateDenominator();

    const XMPTrack::MarkerMap& markers = track.GetMarkers();
    // The parts are asked for in order: each continues where the one before
    // ended.
    const MarkerPlace end = markers.end();
    MarkerPlace next = markers.begin();
    MarkerPlace nodeAhead = Ahead(next, end, kNodePrefetchDistance);
    MarkerPlace textAhead = Ahead(next, end, kTextPrefetchDistance);
    const MarkerInfoFill fill = [&](std::size_t first, std::vector<DMO_MarkerInfo>* records) {
      const std::size_t count = std::min(kPartSize, markers.size() - first);
      tracks::ResetRecords(records, count);
      store.Clear();
      for (std::size_t i = 0; i < count; ++i, ++next) {
        if (nodeAhead != end) PrefetchNode(nodeAhead++);
        if (textAhead != end) PrefetchTexts((textAhead++)->second);
        const Info& marker = next->second;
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
