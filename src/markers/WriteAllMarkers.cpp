// A set of Marker records written as the tracks of a metadata object.

#include <qelchrono/MarkerIO.h>

#include <algorithm>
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

// A marker's own texts end at their first NUL, as they always have here
// (they were once handed over as C strings); cue point texts are whole.
std::string ToUTF8UpToNul(const Marker::UTF16String& text) {
  const std::size_t length = std::min(std::u16string_view(text.data(), text.size()).find(u'\0'), text.size());
  return length == 0 ? std::string() : UTF16to8(text.data(), length);
}
std::string UpToNul(const std::string& text) { return std::string(text.c_str()); }

XMPTemporalMetadataInfo ToInfo(const Marker& marker, const std::string& type) {
  const std::vector<CustomMarkerParam>& cuePoints = marker.GetCuePointList();
  std::vector<XMPCuePointParam> params;
  params.reserve(cuePoints.size());
  for (const CustomMarkerParam& cuePoint : cuePoints) {
    params.emplace_back(ToUTF8(cuePoint.GetKey()), ToUTF8(cuePoint.GetValue()));
  }
  return XMPTemporalMetadataInfo(ToUTF8UpToNul(marker.GetNameRef()), ToUTF8UpToNul(marker.GetCommentRef()),
                                 marker.GetStartTime().GetTicks(), 0, 0, marker.GetDuration().GetTicks(), 0, 0,
                                 std::string(type), ToUTF8UpToNul(marker.GetLocationRef()),
                                 ToUTF8UpToNul(marker.GetTargetRef()), ToUTF8UpToNul(marker.GetCuePointTypeRef()),
                                 std::move(params), ToUTF8UpToNul(marker.GetSpeakerRef()),
                                 ToUTF8UpToNul(marker.GetProbabilityRef()), UpToNul(marker.GetMarkerIDRef()),
                                 marker.GetExtension());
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
    const Marker::UTF16String& type = markers[i]->GetTypeRef();
    auto known = trackOfType.find(type);
    if (known == trackOfType.end()) {
      known = trackOfType.emplace(type, typeTexts.size()).first;
      typeTexts.push_back(ToUTF8UpToNul(type));
    }
    trackOfMarker[i] = known->second;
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
