// A marker list written as a document's tracks, and a document's markers
// written as a marker list.

#include <qelchrono/MarkerList.h>

#include <charconv>
#include <optional>

#include <qelchrono/TimeText.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTrack.h>
#include <qelcore/UTF.h>

namespace qelchrono {
namespace {

constexpr FrameRate kTickRate{XMPDocOpsTemporal::kTicksPerSecond, 1};

// An open duration (unspecified) fits every rate.
bool WholeOrOpen(std::int64_t ticks, FrameRate rate) {
  return ticks == XMPDocOpsTemporal::kTimeUnspecified || IsWholeFrames(ticks, rate);
}

bool AllWholeFrames(const std::vector<XMPTemporalMetadataInfo>& markers, FrameRate rate) {
  for (const XMPTemporalMetadataInfo& marker : markers)
    if (!WholeOrOpen(marker.GetStartTime(), rate) || !WholeOrOpen(marker.GetDuration(), rate)) return false;
  return true;
}

std::string MarkerLabel(const XMPTemporalMetadataInfo& marker) {
  const std::string& name = *marker.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_Name);
  return "'" + (name.empty() ? *marker.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerID) : name) + "'";
}

// A named rate must not move a time: every time has to be a whole frame of it.
void CheckWholeFrames(const std::vector<XMPTemporalMetadataInfo>& markers, FrameRate rate) {
  for (const XMPTemporalMetadataInfo& marker : markers)
    for (std::int64_t ticks : {marker.GetStartTime(), marker.GetDuration()})
      if (!WholeOrOpen(ticks, rate))
        throw ArgumentError("--rate " + RateKeyText(rate) + ": marker " + MarkerLabel(marker) + " has a time (" +
                            FormatSeconds(ticks) +
                            " s) that is not a whole frame at that rate and would move; leave out --rate to keep "
                            "every time exact");
}

}  // namespace

FrameRate DefaultMarkerRate(const SXMPMeta& meta, const std::vector<XMPTemporalMetadataInfo>& markers,
                            std::optional<FrameRate> mediaRate) {
  const std::optional<FrameRate> rate = XMPComposition(meta).FirstTrackRate();
  if (rate) return rate->IsSet() && AllWholeFrames(markers, *rate) ? *rate : kTickRate;
  // The media's clock fills only what the XMP leaves open: its rate is the
  // tracks' rate, and a time that is no whole frame of it keeps the tick
  // rate as its own.
  if (mediaRate && mediaRate->IsSet()) return *mediaRate;
  return kTickRate;
}

void WriteMarkerList(SXMPMeta& meta, const MarkerListInput& list, const MarkerWriteRates& rates) {
  if (rates.rate) CheckWholeFrames(list.markers, *rates.rate);
  std::vector<MarkerTrack> tracks = list.tracks;
  std::vector<std::size_t> trackOf(list.markers.size());
  // Rows without a track of their own: one track per marker type, at the
  // named rate, else the default one.
  std::optional<FrameRate> typeTrackRate = rates.rate;
  for (std::size_t i = 0; i < list.markers.size(); ++i) {
    if (list.trackOf[i] >= 0) {
      trackOf[i] = static_cast<std::size_t>(list.trackOf[i]);
      continue;
    }
    // Beside tracks the rows name, they are counted in ticks.
    if (!typeTrackRate) typeTrackRate = list.tracks.empty() ? DefaultMarkerRate(meta, list.markers, rates.mediaRate) : kTickRate;
    const std::string& type = *list.markers[i].GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerType);
    // It joins a track of that name whose rate is open (one a row named
    // without a rate, or one made here), else a new one.
    std::size_t found = 0;
    while (found < tracks.size() &&
           !(tracks[found].name == type && (found >= list.tracks.size() || !tracks[found].rate.IsSet())))
      ++found;
    if (found == tracks.size()) tracks.push_back(MarkerTrack{type, type, *typeTrackRate});  // named and typed by its markers' type
    trackOf[i] = found;
  }
  std::vector<XMPTrack> built;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    FrameRate trackRate = t < list.tracks.size() && rates.rate ? *rates.rate : tracks[t].rate;
    if (!trackRate.IsSet()) trackRate = kTickRate;
    built.emplace_back(tracks[t].name.c_str(), tracks[t].type.c_str(), trackRate.numerator, trackRate.denominator);
  }
  for (std::size_t i = 0; i < list.markers.size(); ++i) {
    XMPTrack& track = built[trackOf[i]];
    const FrameRate trackRate{track.GetFrameRateNumerator(), track.GetFrameRateDenominator()};
    XMPTemporalMetadataInfo marker = list.markers[i];
    // A time that is not a whole frame of its track keeps a rate of its own
    // (ticks), so it is stored exactly instead of rounded to a frame.
    if (!WholeOrOpen(marker.GetStartTime(), trackRate) || !WholeOrOpen(marker.GetDuration(), trackRate))
      marker.SetFrameRates(kTickRate.numerator, kTickRate.denominator, kTickRate.numerator, kTickRate.denominator);
    track.AddMarker(std::move(marker));
  }
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  document.DeleteAllTracks();
  for (std::size_t t = 0; t < built.size(); ++t) document.AddTrack(tracks[t].name.c_str(), built[t]);
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
}

std::vector<MarkerTrack> TracksOfMarkers(SXMPMeta& meta, std::size_t markerCount) {
  std::vector<MarkerTrack> tracks;
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) {
    MarkerTrack track;
    it->GetTrackName(&track.name);
    it->GetTrackType(&track.type);
    track.rate = FrameRate{it->GetFrameRateNumerator(), it->GetFrameRateDenominator()};
    tracks.insert(tracks.end(), it->GetMarkers().size(), track);
  }
  if (tracks.size() != markerCount) tracks.clear();
  return tracks;
}

std::string RateKeyText(FrameRate rate) {
  if (!rate.IsSet()) return "";
  if (rate.denominator == 1) return std::to_string(rate.numerator);
  return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

}  // namespace qelchrono
