#ifndef QELCHRONO_XMPTRACK_H
#define QELCHRONO_XMPTRACK_H

#include <cstdint>
#include <map>
#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>

namespace qelchrono {

// One named, typed track of markers with a frame rate, the markers kept in
// start-time order (equal start times in insertion order). A value type:
// copying copies the texts and every marker.
class QELCHRONO_API XMPTrack {
 public:
  typedef std::multimap<std::int64_t, XMPTemporalMetadataInfo> MarkerMap;
  typedef MarkerMap::iterator iterator;
  typedef MarkerMap::const_iterator const_iterator;

  // Name and type default to "", the frame rate to 1/1; null texts are
  // taken as "".
  XMPTrack() noexcept;
  explicit XMPTrack(std::int64_t frameRateNumerator) noexcept;
  XMPTrack(std::int64_t frameRateNumerator, std::int64_t frameRateDenominator) noexcept;
  XMPTrack(const char* name, std::int64_t frameRateNumerator, std::int64_t frameRateDenominator);
  XMPTrack(const char* name, const char* type, std::int64_t frameRateNumerator,
           std::int64_t frameRateDenominator);

  // Inserts a copy keyed by the record's start time as it is now, after the
  // markers with the same start time. Changing a marker's start through an
  // iterator later does not move it.
  iterator AddMarker(const XMPTemporalMetadataInfo& info);
  iterator AddMarker(XMPTemporalMetadataInfo&& info);
  // The same, inserted as close as possible before `hint`.
  iterator AddMarker(iterator hint, const XMPTemporalMetadataInfo& info);
  iterator AddMarker(iterator hint, XMPTemporalMetadataInfo&& info);
  void RemoveMarker(iterator position) { m_Markers.erase(position); }
  void ClearMarkers() noexcept { m_Markers.clear(); }

  const MarkerMap& GetMarkers() const noexcept { return m_Markers; }
  iterator MarkerListIteratorBegin() noexcept { return m_Markers.begin(); }
  iterator MarkerListIteratorEnd() noexcept { return m_Markers.end(); }

  // Copy the text to *out; nothing happens when out is null.
  void GetTrackName(std::string* out) const;
  void GetTrackType(std::string* out) const;
  void SetTrackName(const char* name);
  void SetTrackType(const char* type);
  std::int64_t GetFrameRateNumerator() const noexcept { return m_FrameRateNumerator; }
  std::int64_t GetFrameRateDenominator() const noexcept { return m_FrameRateDenominator; }

  void debug_Dump() const;

 private:
  std::string m_TrackName;
  std::string m_TrackType;
  std::int64_t m_FrameRateNumerator;
  std::int64_t m_FrameRateDenominator;
  MarkerMap m_Markers;
};

}  // namespace qelchrono

#endif
