// The track list operations of a temporal document. Each one reads the list
// from the metadata on first use.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>

namespace qelchrono {

namespace {

// Looks up, adds and deletes tracks in m_trackList. Each public operation checks the binding and
// then calls ReadTrackList, so changes apply on top of the stored tracks; those that change the
// list also mark it for writing back. Iterators and track pointers handed out here point into the
// vector, so adding or deleting a track can invalidate them.
bool HasType(const XMPTrack& track, const std::string& type) {
  std::string trackType;
  track.GetTrackType(&trackType);
  return trackType == type;
}

}  // namespace

XMPDocOpsTemporal::TrackListIterator XMPDocOpsTemporal::TrackListIteratorBegin() {
  RequireBound("TrackListIteratorBegin");
  ReadTrackList();
  return m_trackList.begin();
}

XMPDocOpsTemporal::TrackListIterator XMPDocOpsTemporal::TrackListIteratorEnd() {
  RequireBound("TrackListIteratorEnd");
  ReadTrackList();
  return m_trackList.end();
}

XMPTrack* XMPDocOpsTemporal::GetTrack(const std::string* type) {
  RequireBound("GetTrack");
  ReadTrackList();
  if (type == nullptr) {
    return nullptr;
  }
  // Several tracks may share a type; the first in list order is returned.
  const auto found =
      std::find_if(m_trackList.begin(), m_trackList.end(), [type](const XMPTrack& t) { return HasType(t, *type); });
  return found == m_trackList.end() ? nullptr : &*found;
}

void XMPDocOpsTemporal::AddTrack(const char* name, const XMPTrack& track) {
  RequireBound("AddTrack");
  ReadTrackList();
  m_trackList.push_back(track);
  // Renames the stored copy, so the caller's track keeps its own name.
  m_trackList.back().SetTrackName(name ? name : "");
  m_hasTrackDataChanged = true;
}

bool XMPDocOpsTemporal::DeleteTrack(const std::string* type) {
  RequireBound("DeleteTrack");
  ReadTrackList();
  if (type == nullptr) {
    return false;
  }
  // Deletes one track at most: later tracks of the same type stay.
  const auto found =
      std::find_if(m_trackList.begin(), m_trackList.end(), [type](const XMPTrack& t) { return HasType(t, *type); });
  if (found == m_trackList.end()) {
    return false;
  }
  m_trackList.erase(found);
  m_hasTrackDataChanged = true;
  return true;
}

bool XMPDocOpsTemporal::DeleteTrack(const XMPTrack* track) {
  RequireBound("DeleteTrack");
  ReadTrackList();
  // Compare addresses with std::less so that a pointer outside the vector is
  // well defined to compare false.
  if (track == nullptr || m_trackList.empty() || std::less<const XMPTrack*>()(track, m_trackList.data()) ||
      !std::less<const XMPTrack*>()(track, m_trackList.data() + m_trackList.size())) {
    return false;
  }
  // The range check above makes this subtraction valid: a pointer to the third track gives index
  // 2. An equal copy held outside the list is not matched.
  m_trackList.erase(m_trackList.begin() + (track - m_trackList.data()));
  m_hasTrackDataChanged = true;
  return true;
}

void XMPDocOpsTemporal::DeleteAllTracks() {
  RequireBound("DeleteAllTracks");
  // Reading first sets the cached flag; otherwise the next operation would load the stored tracks
  // back into the cleared list.
  ReadTrackList();
  m_trackList.clear();
  m_hasTrackDataChanged = true;
}

}  // namespace qelchrono
