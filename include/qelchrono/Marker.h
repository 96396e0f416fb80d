#ifndef QELCHRONO_MARKER_H
#define QELCHRONO_MARKER_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <qelchrono/CustomMarkerParam.h>
#include <qelchrono/Export.h>
#include <qelcore/Guid.h>
#include <qelcore/UTF.h>
#include <qelmediatypes/TickTime.h>

namespace qelchrono {

// One marker of the marker interchange interface: UTF-16 texts, a marker
// identifier, a GUID, tick times, a cue point list and an opaque extension.
//
// The marker ID and the GUID are separate fields: a new marker gets a new
// GUID and takes its text as marker ID, but SetGuid changes only the GUID and
// SetMarkerID only the ID. operator== compares the marker ID, both times,
// every text and the cue point list; it does not compare the GUID or the
// extension, so a marker read back from XMP equals the one written.
//
// The setters store any text; WriteAllMarkers refuses (XMP_Error 205) a text
// that XMP cannot hold whole: one with a NUL or an unpaired surrogate.
class QELCHRONO_API Marker {
 public:
  typedef qelcore::utility::UTF16String UTF16String;

  // Empty texts, zero times, a new unique GUID and its text as marker ID.
  Marker();
  // The marker ID is `markerID`; a new unique GUID as above.
  explicit Marker(const std::string& markerID);
  explicit Marker(std::string&& markerID);
  // The marker ID is `markerID` and the GUID `guid`, as read back from XMP:
  // no new GUID is made.
  Marker(std::string&& markerID, const qelcore::utility::Guid& guid) noexcept;
  Marker(const Marker&) = default;
  // A copy of every field; with newIdentity, a new GUID and marker ID as in
  // the default constructor.
  Marker(const Marker& other, bool newIdentity);
  Marker(Marker&&) noexcept = default;
  Marker& operator=(const Marker&) = default;
  Marker& operator=(Marker&&) noexcept = default;
  ~Marker() = default;

  friend QELCHRONO_API bool operator==(const Marker& a, const Marker& b);
  friend bool operator!=(const Marker& a, const Marker& b) { return !(a == b); }

  UTF16String GetName() const { return m_name; }
  UTF16String GetComment() const { return m_comment; }
  UTF16String GetType() const { return m_type; }
  UTF16String GetLocation() const { return m_location; }
  UTF16String GetTarget() const { return m_target; }
  UTF16String GetCuePointType() const { return m_cuePointType; }
  UTF16String GetSpeaker() const { return m_speaker; }
  UTF16String GetProbability() const { return m_probability; }
  qelmediatypes::TickTime GetStartTime() const noexcept { return m_startTime; }
  qelmediatypes::TickTime GetDuration() const noexcept { return m_duration; }
  qelcore::utility::Guid GetGUID() const noexcept { return m_guid; }
  std::string GetMarkerID() const { return m_markerID; }
  std::shared_ptr<void> GetExtension() const noexcept { return m_extension; }
  const std::vector<CustomMarkerParam>& GetCuePointList() const noexcept { return m_cuePointList; }

  // The fields themselves rather than copies, for callers that only read
  // them; valid while the marker lives and the field is not set again.
  const UTF16String& GetNameRef() const noexcept { return m_name; }
  const UTF16String& GetCommentRef() const noexcept { return m_comment; }
  const UTF16String& GetTypeRef() const noexcept { return m_type; }
  const UTF16String& GetLocationRef() const noexcept { return m_location; }
  const UTF16String& GetTargetRef() const noexcept { return m_target; }
  const UTF16String& GetCuePointTypeRef() const noexcept { return m_cuePointType; }
  const UTF16String& GetSpeakerRef() const noexcept { return m_speaker; }
  const UTF16String& GetProbabilityRef() const noexcept { return m_probability; }
  const std::string& GetMarkerIDRef() const noexcept { return m_markerID; }
  const std::shared_ptr<void>& GetExtensionRef() const noexcept { return m_extension; }

  void SetName(const UTF16String& name) { m_name = name; }
  void SetName(UTF16String&& name) noexcept { m_name = std::move(name); }
  void SetComment(const UTF16String& comment) { m_comment = comment; }
  void SetComment(UTF16String&& comment) noexcept { m_comment = std::move(comment); }
  void SetType(const UTF16String& type) { m_type = type; }
  void SetType(UTF16String&& type) noexcept { m_type = std::move(type); }
  void SetLocation(const UTF16String& location) { m_location = location; }
  void SetLocation(UTF16String&& location) noexcept { m_location = std::move(location); }
  void SetTarget(const UTF16String& target) { m_target = target; }
  void SetTarget(UTF16String&& target) noexcept { m_target = std::move(target); }
  void SetCuePointType(const UTF16String& cuePointType) { m_cuePointType = cuePointType; }
  void SetCuePointType(UTF16String&& cuePointType) noexcept { m_cuePointType = std::move(cuePointType); }
  void SetSpeaker(const UTF16String& speaker) { m_speaker = speaker; }
  void SetSpeaker(UTF16String&& speaker) noexcept { m_speaker = std::move(speaker); }
  void SetProbability(const UTF16String& probability) { m_probability = probability; }
  void SetProbability(UTF16String&& probability) noexcept { m_probability = std::move(probability); }
  void SetStartTime(qelmediatypes::TickTime startTime) noexcept { m_startTime = startTime; }
  void SetDuration(qelmediatypes::TickTime duration) noexcept { m_duration = duration; }
  // Changes the GUID only; the marker ID stays as it is.
  void SetGuid(const qelcore::utility::Guid& guid) noexcept { m_guid = guid; }
  void SetMarkerID(const std::string& markerID) { m_markerID = markerID; }
  void SetMarkerID(std::string&& markerID) noexcept { m_markerID = std::move(markerID); }
  void SetExtension(std::shared_ptr<void> extension) noexcept { m_extension = std::move(extension); }
  void SetCuePointList(const std::vector<CustomMarkerParam>& cuePoints) { m_cuePointList = cuePoints; }
  void SetCuePointList(std::vector<CustomMarkerParam>&& cuePoints) noexcept {
    m_cuePointList = std::move(cuePoints);
  }

  // Prints every field (texts as UTF-8) to standard output.
  void debug_Dump() const;

 private:
  void TakeNewIdentity();

  std::string m_markerID;
  qelmediatypes::TickTime m_startTime;
  qelmediatypes::TickTime m_duration;
  UTF16String m_name;
  UTF16String m_comment;
  UTF16String m_type;
  UTF16String m_location;
  UTF16String m_target;
  UTF16String m_cuePointType;
  UTF16String m_speaker;
  UTF16String m_probability;
  std::vector<CustomMarkerParam> m_cuePointList;
  qelcore::utility::Guid m_guid;
  std::shared_ptr<void> m_extension;
};

}  // namespace qelchrono

#endif
