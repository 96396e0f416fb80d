/*
 * Manages a marker's identity and compares and prints markers. The identity is a pair, an
 * identifier text and a GUID: where no identifier is supplied the text is made from the GUID,
 * otherwise the supplied text is stored as it is. A plain copy shares both with its source until
 * it takes a new identity.
 */
#include <qelchrono/Marker.h>

#include <cstdio>
#include <utility>

namespace qelchrono {

using qelcore::utility::Guid;
using qelcore::utility::UTF16to8;

Marker::Marker() : m_guid(Guid::CreateUnique()) { m_markerID = m_guid.AsUTF8String(); }

// The GUID is new and unrelated to the given text, so two markers made from one identifier differ
// in GUID.
Marker::Marker(const std::string& markerID) : m_markerID(markerID), m_guid(Guid::CreateUnique()) {}

Marker::Marker(std::string&& markerID) : m_markerID(std::move(markerID)), m_guid(Guid::CreateUnique()) {}

// Generates nothing and does not check that the two belong together; ReadAllMarkers passes a GUID
// it has parsed from the same text.
Marker::Marker(std::string&& markerID, const Guid& guid) noexcept : m_markerID(std::move(markerID)), m_guid(guid) {}

// Delegates to the copy constructor, so the other fields are copied before the identity is
// replaced.
Marker::Marker(const Marker& other, bool newIdentity) : Marker(other) {
  if (newIdentity) TakeNewIdentity();
}

// The GUID comes first because the text is derived from it; changing one alone would break the
// pair.
void Marker::TakeNewIdentity() {
  m_guid = Guid::CreateUnique();
  m_markerID = m_guid.AsUTF8String();
}

// The GUID takes no part: markers with the same identifier and fields are equal even if their
// GUIDs differ.
bool operator==(const Marker& a, const Marker& b) {
  return a.m_markerID == b.m_markerID && a.m_startTime == b.m_startTime && a.m_duration == b.m_duration &&
         a.m_name == b.m_name && a.m_comment == b.m_comment && a.m_type == b.m_type &&
         a.m_location == b.m_location && a.m_target == b.m_target && a.m_cuePointType == b.m_cuePointType &&
         a.m_speaker == b.m_speaker && a.m_probability == b.m_probability && a.m_cuePointList == b.m_cuePointList;
}

void Marker::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::Marker::debug_Dump()] Entering\n");
  std::printf("        m_markerID=     '%s'\n", m_markerID.c_str());
  std::printf("        m_guid=         '%s'\n", m_guid.AsUTF8String().c_str());
  // The cast matches %lld on platforms where a 64-bit integer is a plain long.
  std::printf("        m_startTime=    '%lld'\n", static_cast<long long>(m_startTime.GetTicks()));
  std::printf("        m_duration=     '%lld'\n", static_cast<long long>(m_duration.GetTicks()));
  std::printf("        m_name=         '%s'\n", UTF16to8(m_name).c_str());
  std::printf("        m_comment=      '%s'\n", UTF16to8(m_comment).c_str());
  std::printf("        m_type=         '%s'\n", UTF16to8(m_type).c_str());
  std::printf("        m_location=     '%s'\n", UTF16to8(m_location).c_str());
  std::printf("        m_target=       '%s'\n", UTF16to8(m_target).c_str());
  std::printf("        m_cuePointType= '%s'\n", UTF16to8(m_cuePointType).c_str());
  std::printf("        m_speaker=      '%s'\n", UTF16to8(m_speaker).c_str());
  std::printf("        m_probability=  '%s'\n", UTF16to8(m_probability).c_str());
  std::printf("        m_cuePointList:\n");
  int number = 0;
  for (const CustomMarkerParam& param : m_cuePointList) {
    // The converted texts are temporaries that live until printf returns, so their c_str()
    // pointers hold for the call.
    std::printf("          CuePoint[%d]: '%s'='%s'\n", ++number, UTF16to8(param.GetKey()).c_str(),
                UTF16to8(param.GetValue()).c_str());
  }
  std::printf("      [DEBUG qelchrono::Marker::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
