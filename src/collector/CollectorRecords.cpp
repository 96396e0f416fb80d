// The records the walk reports: one report-back per document and one per
// marker found, each keyed by its clipped start on the top time line.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string_view>
#include <utility>

#include "collector/CollectorWalk.h"
#include "collector/TimeMapping.h"
#include "document/TrackRecords.h"
#include "time/ExternalTimeString.h"
#include "xmp/MarkerBulk.h"
#include "core/CompositionNames.h"

namespace qelchrono {

using collector::DocumentVisit;

namespace {

// The names of the two report records.
constexpr const char kBaseDocumentName[] = "Base Document";
constexpr const char kComponentMetadataName[] = "ComponentMetadata";

// A text of a bulk-read record, up to an embedded NUL if there is one.
std::string_view TextUpToNul(const XMP_MarkerText& text) {
  const std::string_view view = MarkerTextView(text);
  return view.substr(0, view.find('\0'));
}

// Copies a bulk-read text straight into a record's field.
void AssignText(std::string* field, std::string_view text) {
  if (!text.empty()) {
    field->assign(text.data(), text.size());
  }
}

}  // namespace

void XMPTemporalMetadataCollector::Walk::Report(const DocumentVisit& visit) {
  const char* name = nullptr;
  std::int64_t clippedStart = visit.DstStart();
  std::int64_t clippedDuration = visit.DstDuration();
  const char* mapping = core::kMappingLinear;
  if (visit.IsTop()) {
    if ((visit.options & kCollectBaseDocumentReport) == 0) {
      return;
    }
    name = kBaseDocumentName;
  } else {
    if ((visit.options & kCollectComponentReports) == 0) {
      return;
    }
    name = kComponentMetadataName;
    // Only a record that actually runs backwards is turned round; a
    // reversed ingredient placed forwards already has a positive duration.
    if ((visit.options & kCollectNormalizeReversed) != 0 && clippedDuration < 0) {
      clippedStart = ticks::SaturatingAdd(clippedStart, clippedDuration);
      clippedDuration = ticks::SaturatingSubtract(0, clippedDuration);
    }
    if (visit.placement.IsReversed()) {
      mapping = core::kMappingLinearReversed;
    }
  }
  m_collector.m_infoCollection.emplace_hint(
      m_collector.m_infoCollection.end(), clippedStart,
      XMPTemporalMetadataInfo(name, visit.instanceID.c_str(), 0, 1, 1, kTickUnspecified, 1, 1, clippedStart,
                              clippedDuration, mapping, visit.instanceID.c_str(), std::shared_ptr<void>()));
}

void XMPTemporalMetadataCollector::Walk::CollectMarkers(const DocumentVisit& visit) {
  core::FindTracks(m_xmp, visit.pantryItemPath, &m_tracks);
  for (XMP_Index index = 1; index <= m_tracks.count; ++index) {
    core::ReadTrackHeader(m_xmp, m_tracks, index, &m_trackPath, &m_track, &m_frameRate);
    SXMPUtils::ComposeStructFieldPath(m_tracks.structNS, m_trackPath.c_str(), kXMP_NS_DM, core::kMarkers,
                                      &m_markersPath);
    ReadMarkerInfos(m_xmp, m_tracks.structNS, m_markersPath.c_str(), &m_records);
    for (DMO_MarkerInfo& record : m_records) {
      CollectMarker(visit, m_track, record);
    }
  }
}

void XMPTemporalMetadataCollector::Walk::CollectMarker(const DocumentVisit& visit, const core::TrackHeader& track,
                                                       DMO_MarkerInfo& record) {
  // Times at the track's rate unless the text carries its own.
  const tracks::RecordTimes times = tracks::DecodeTimes(record, track.rateNumerator, track.rateDenominator);
  const std::int64_t start = times.start;
  const std::int64_t duration = times.duration;
  const std::int64_t end = start < ticks::SaturatingSubtract(kTickUnspecified, duration)
                               ? ticks::SaturatingAdd(start, duration)
                               : kTickUnspecified;

  // Onto the top time line; kept when the marker (at least one tick long)
  // overlaps both the document's own range and the window.
  std::int64_t mappedStart = visit.placement.AppliedTo(start);
  const std::int64_t mappedEnd = visit.placement.AppliedTo(end);
  const TickSpan span = TickSpan::Between(mappedStart, mappedEnd);
  if (!span.Overlaps(visit.ownRange) || !span.Overlaps(visit.window)) {
    return;
  }
  std::int64_t mappedDuration = ticks::SaturatingSubtract(mappedEnd, mappedStart);
  std::int64_t clippedStart = collector::ClipToRangeAndWindow(mappedStart, visit.ownRange, visit.window);
  const std::int64_t clippedEnd = collector::ClipToRangeAndWindow(mappedEnd, visit.ownRange, visit.window);
  std::int64_t clippedDuration = ticks::SaturatingSubtract(clippedEnd, clippedStart);
  const char* mapping = core::kMappingLinear;
  if ((visit.options & kCollectNormalizeReversed) != 0 && mappedDuration < 0) {
    mappedStart = ticks::SaturatingAdd(mappedStart, mappedDuration);
    mappedDuration = ticks::SaturatingSubtract(0, mappedDuration);
    clippedStart = ticks::SaturatingAdd(clippedStart, clippedDuration);
    clippedDuration = ticks::SaturatingSubtract(0, clippedDuration);
    mapping = core::kMappingLinearReversed;
  }

  // Cue points in order; "marker_guid" stands in for an absent GUID and is
  // no cue point of the record.
  std::string_view markerID = TextUpToNul(record.guid);
  const bool hasGuid = !MarkerTextView(record.guid).empty();
  std::vector<XMPCuePointParam> cuePoints;
  cuePoints.reserve(record.cuePoints.size());
  for (const XMP_MarkerCueEntry& entry : record.cuePoints) {
    if (MarkerTextView(entry.key).empty() || MarkerTextView(entry.value).empty()) {
      continue;
    }
    const std::string_view key = TextUpToNul(entry.key);
    const std::string_view value = TextUpToNul(entry.value);
    if (key == core::kMarkerGuidKey) {
      if (!hasGuid) {
        markerID = value;
      }
      continue;
    }
    cuePoints.emplace_back(std::string(key), std::string(value));
  }

  // The record is built with empty marker texts, which are then copied
  // straight from the bulk read into its fields: one copy per text.
  auto inserted = m_collector.m_infoCollection.emplace_hint(
      m_collector.m_infoCollection.end(), clippedStart,
      XMPTemporalMetadataInfo("", "", visit.instanceID.c_str(), track.name.c_str(), track.type.c_str(), mappedStart,
                              times.startNumerator, times.startDenominator, mappedDuration, times.durationNumerator,
                              times.durationDenominator, clippedStart, clippedDuration, mapping, "", "", "", "",
                              std::move(cuePoints), "", "", "", std::move(record.extension)));
  XMPTemporalMetadataInfo& info = inserted->second;
  AssignText(&info.m_name, TextUpToNul(record.name));
  AssignText(&info.m_comment, TextUpToNul(record.comment));
  AssignText(&info.m_markerType, TextUpToNul(record.type));
  AssignText(&info.m_location, TextUpToNul(record.location));
  AssignText(&info.m_target, TextUpToNul(record.target));
  AssignText(&info.m_cuePointType, TextUpToNul(record.cuePointType));
  AssignText(&info.m_speaker, TextUpToNul(record.speaker));
  AssignText(&info.m_probability, TextUpToNul(record.probability));
  AssignText(&info.m_markerID, markerID);
}

}  // namespace qelchrono
