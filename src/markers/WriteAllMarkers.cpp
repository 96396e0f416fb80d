// A set of Marker records written as the tracks of a metadata object.

#include <qelchrono/MarkerIO.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {

namespace {

using qelcore::utility::UTF16to8;

struct UTF16Hash {
  std::size_t operator()(const Marker::UTF16String& text) const noexcept {
    return std::hash<std::u16string_view>()(std::u16string_view(text.data(), text.size()));
  }
};

// Most markers leave most texts empty: those need no conversion.
std::string ToUTF8(const Marker::UTF16String& text) { return text.empty() ? std::string() : UTF16to8(text); }

XMPTemporalMetadataInfo ToInfo(const Marker& marker, const std::string& type) {
  const std::vector<CustomMarkerParam>& cuePoints = marker.GetCuePointList();
  std::vector<XMPCuePointParam> params;
  params.reserve(cuePoints.size());
  for (const CustomMarkerParam& cuePoint : cuePoints) {
    params.emplace_back(ToUTF8(cuePoint.GetKey()), ToUTF8(cuePoint.GetValue()));
  }
  const std::string markerID = marker.GetMarkerID();
  return XMPTemporalMetadataInfo(ToUTF8(marker.GetName()).c_str(), ToUTF8(marker.GetComment()).c_str(),
                                 marker.GetStartTime().GetTicks(), marker.GetDuration().GetTicks(), type.c_str(),
                                 ToUTF8(marker.GetLocation()).c_str(), ToUTF8(marker.GetTarget()).c_str(),
                                 ToUTF8(marker.GetCuePointType()).c_str(), std::move(params),
                                 ToUTF8(marker.GetSpeaker()).c_str(), ToUTF8(marker.GetProbability()).c_str(),
                                 markerID.c_str(), marker.GetExtension());
}

}  // namespace

void WriteAllMarkers(const std::vector<boost::shared_ptr<Marker>>& markers, SXMPMeta& xmp,
                     std::int64_t frameRateNumerator, std::int64_t frameRateDenominator) {
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);

  // One track per distinct type, in order of first appearance.
  std::vector<std::string> typeTexts;
  std::vector<std::size_t> trackOfMarker(markers.size());
  std::unordered_map<Marker::UTF16String, std::size_t, UTF16Hash> trackOfType;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) {
      continue;
    }
    const auto inserted = trackOfType.emplace(markers[i]->GetType(), typeTexts.size());
    if (inserted.second) {
      typeTexts.push_back(UTF16to8(inserted.first->first));
    }
    trackOfMarker[i] = inserted.first->second;
  }

  document.DeleteAllTracks();
  for (const std::string& type : typeTexts) {
    document.AddTrack(type.c_str(), XMPTrack(frameRateNumerator, frameRateDenominator));
  }
  // The markers go straight into the document's tracks (no copy of a filled
  // track), in the caller's order: a multimap keeps markers of equal start
  // time in insertion order, so each track ends up stably sorted by start.
  const XMPDocOpsTemporal::TrackListIterator firstTrack = document.TrackListIteratorBegin();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) {
      continue;
    }
    XMPTrack& track = firstTrack[static_cast<std::ptrdiff_t>(trackOfMarker[i])];
    // Callers usually hand markers over in time order: the end is then the
    // right place and the hinted insertion takes constant time.
    track.AddMarker(track.MarkerListIteratorEnd(), ToInfo(*markers[i], typeTexts[trackOfMarker[i]]));
  }
  document.TrackListChanged();
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
}

}  // namespace qelchrono
