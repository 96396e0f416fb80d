/*
 * Holds a track's name, type, frame rate and markers. The constructors and setters turn null text
 * into empty strings, and the getters copy text out through a pointer. The AddMarker overloads
 * file each marker under its own start time, and debug_Dump walks that container to print
 * everything to stdout.
 */
#include <qelchrono/XMPTrack.h>

#include <cstdio>
#include <utility>

#include "time/TickDump.h"

namespace qelchrono {

namespace {
// Building or assigning a std::string from a null pointer is undefined, so names and types pass
// through here first.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

XMPTrack::XMPTrack() noexcept : m_FrameRateNumerator(1), m_FrameRateDenominator(1) {}

// A lone numerator means a denominator of 1: 25 is stored as 25/1.
XMPTrack::XMPTrack(std::int64_t frameRateNumerator) noexcept
    : m_FrameRateNumerator(frameRateNumerator), m_FrameRateDenominator(1) {}

// The pair is stored as given, not reduced: 50/2 stays 50/2.
XMPTrack::XMPTrack(std::int64_t frameRateNumerator, std::int64_t frameRateDenominator) noexcept
    : m_FrameRateNumerator(frameRateNumerator), m_FrameRateDenominator(frameRateDenominator) {}

XMPTrack::XMPTrack(const char* name, std::int64_t frameRateNumerator, std::int64_t frameRateDenominator)
    : m_TrackName(TextOrEmpty(name)),
      m_FrameRateNumerator(frameRateNumerator),
      m_FrameRateDenominator(frameRateDenominator) {}

XMPTrack::XMPTrack(const char* name, const char* type, std::int64_t frameRateNumerator,
                   std::int64_t frameRateDenominator)
    : m_TrackName(TextOrEmpty(name)),
      m_TrackType(TextOrEmpty(type)),
      m_FrameRateNumerator(frameRateNumerator),
      m_FrameRateDenominator(frameRateDenominator) {}

// The key is a copy taken at insertion, so changing a stored marker's start time later would not
// move it.
XMPTrack::iterator XMPTrack::AddMarker(const XMPTemporalMetadataInfo& info) {
  return m_Markers.emplace(info.GetStartTime(), info);
}

XMPTrack::iterator XMPTrack::AddMarker(XMPTemporalMetadataInfo&& info) {
  // Copied out first, so the key cannot depend on the state of a moved-from info.
  const std::int64_t key = info.GetStartTime();
  return m_Markers.emplace(key, std::move(info));
}

XMPTrack::iterator XMPTrack::AddMarker(iterator hint, const XMPTemporalMetadataInfo& info) {
  // The hint must be a valid iterator into this track's markers; a poor one costs time but cannot
  // break the key order.
  return m_Markers.emplace_hint(hint, info.GetStartTime(), info);
}

XMPTrack::iterator XMPTrack::AddMarker(iterator hint, XMPTemporalMetadataInfo&& info) {
  const std::int64_t key = info.GetStartTime();
  return m_Markers.emplace_hint(hint, key, std::move(info));
}

// Replaces the contents of out; a null out is ignored.
void XMPTrack::GetTrackName(std::string* out) const {
  if (out != nullptr && out != &m_TrackName) *out = m_TrackName;
}

void XMPTrack::GetTrackType(std::string* out) const {
  if (out != nullptr && out != &m_TrackType) *out = m_TrackType;
}

// Null clears the name.
void XMPTrack::SetTrackName(const char* name) { m_TrackName = TextOrEmpty(name); }

void XMPTrack::SetTrackType(const char* type) { m_TrackType = TextOrEmpty(type); }

void XMPTrack::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMPTrack::debug_Dump()] Entering\n");
  std::printf("        m_TrackName=                         '%s'\n", m_TrackName.c_str());
  std::printf("        m_TrackType=                         '%s'\n", m_TrackType.c_str());
  // The cast matches %lld, as int64_t is plain long on some platforms.
  std::printf("        m_FrameRateNumerator=   '%lld'", static_cast<long long>(m_FrameRateNumerator));
  ticks::PrintUnspecifiedMarkAndEnd(m_FrameRateNumerator);
  std::printf("        m_FrameRateDenominator= '%lld'", static_cast<long long>(m_FrameRateDenominator));
  ticks::PrintUnspecifiedMarkAndEnd(m_FrameRateDenominator);
  int number = 0;
  for (const auto& entry : m_Markers) {
    // Numbers start at 1 and follow container order; they are not stored with the marker.
    std::printf("        Marker[%d] Key='%lld'", ++number, static_cast<long long>(entry.first));
    ticks::PrintUnspecifiedMarkAndEnd(entry.first);
    entry.second.debug_Dump();
  }
  std::printf("      [DEBUG qelchrono::XMPTrack::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
