/*
 * Builds and reads the record for one marker or one reported piece of metadata. The marker
 * constructors that take C strings delegate step by step to the one that takes owned strings,
 * which alone normalises a negative duration through ForwardSpan. The two reportback constructors
 * stand apart and store their times as given. The info form set at construction tells the three
 * kinds apart, while the field getters and the dump work on the same members whatever the form.
 */
#include <qelchrono/XMPTemporalMetadataInfo.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <qelchrono/TickRange.h>

#include "document/TrackRecords.h"
#include "time/TickDump.h"

namespace qelchrono {

namespace {

// Stored as the part mapping of a marker that arrived with a negative duration; readers can get it
// through kInfoField_ReportedPartMapping.
const char* const kReversedPartMapping = "(debug:reversed)";

// Constructing a std::string from a null pointer is undefined, so the constructors pass optional C
// strings through here and a null becomes empty text.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Takes a plain integer, so a value outside the known forms can still be printed and falls to the
// default label.
const char* InfoFormName(std::int32_t form) {
  switch (form) {
    case XMPTemporalMetadataInfo::kInfoForm_Marker:
      return "kInfoForm_Marker";
    case XMPTemporalMetadataInfo::kInfoForm_MarkerReportback:
      return "kInfoForm_MarkerReportback";
    case XMPTemporalMetadataInfo::kInfoForm_ComponentMetadataReportback:
      return "kInfoForm_ComponentMetadataReportback";
    default:
      return "? UNKNOWN ?";
  }
}

}  // namespace

// Shared with the readers that make markers straight from records, so that
// they store reversed spans exactly as a marker record does.
bool tracks::ForwardSpan(std::int64_t* start, std::int64_t* duration) {
  // Only a negative duration is changed. Zero counts as forward, and in that case both values stay
  // as they were and the result is false. Neither pointer is checked, so both must be valid.
  if (!(static_cast<double>(*duration) < 0.0)) return false;
  // The start is held at -INT64_MAX at the lowest, so it can be negated.
  const TickRange forward = TickRange{*start, *duration}.Reversed();
  *start = std::max(forward.start, -kTickUnspecified);
  *duration = forward.duration;
  // True tells the caller that both values were replaced. The span itself no longer shows its
  // direction, so a caller that needs it must record it, as the marker constructor does with the
  // part mapping.
  return true;
}

// Passes 0 for the numerators and denominators of both frame rates, since this form takes none;
// AddNativeChapterTrack, for one, sets them afterwards with SetFrameRates. The parameter list is
// copied into a temporary, which selects the overload taking an rvalue vector and leaves the
// caller's list unchanged.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime,
                                                 std::int64_t duration, const char* markerType,
                                                 const char* location, const char* target, const char* cuePointType,
                                                 const std::vector<XMPCuePointParam>& cuePointParams,
                                                 const char* speaker, const char* probability, const char* markerID,
                                                 std::shared_ptr<void> extension)
    : XMPTemporalMetadataInfo(name, comment, startTime, 0, 0, duration, 0, 0, markerType, location, target,
                              cuePointType, std::vector<XMPCuePointParam>(cuePointParams), speaker, probability,
                              markerID, std::move(extension)) {}

// The same as the form above, except that the cue point list is moved along the whole delegation
// chain, so the caller should not rely on its contents afterwards.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime,
                                                 std::int64_t duration, const char* markerType,
                                                 const char* location, const char* target, const char* cuePointType,
                                                 std::vector<XMPCuePointParam>&& cuePointParams, const char* speaker,
                                                 const char* probability, const char* markerID,
                                                 std::shared_ptr<void> extension)
    : XMPTemporalMetadataInfo(name, comment, startTime, 0, 0, duration, 0, 0, markerType, location, target,
                              cuePointType, std::move(cuePointParams), speaker, probability, markerID,
                              std::move(extension)) {}

// Keeps the frame rates it is given and copies the cue point list once; from there on the copy is
// only moved.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(
    const char* name, const char* comment, std::int64_t startTime, std::int64_t startTimeFrameRateNumerator,
    std::int64_t startTimeFrameRateDenominator, std::int64_t duration, std::int64_t durationFrameRateNumerator,
    std::int64_t durationFrameRateDenominator, const char* markerType, const char* location, const char* target,
    const char* cuePointType, const std::vector<XMPCuePointParam>& cuePointParams, const char* speaker,
    const char* probability, const char* markerID, std::shared_ptr<void> extension)
    : XMPTemporalMetadataInfo(name, comment, startTime, startTimeFrameRateNumerator, startTimeFrameRateDenominator,
                              duration, durationFrameRateNumerator, durationFrameRateDenominator, markerType,
                              location, target, cuePointType, std::vector<XMPCuePointParam>(cuePointParams),
                              speaker, probability, markerID, std::move(extension)) {}

// The forms above, which take C strings, end up here, where each text becomes an owned string. The
// explicit std::string around each argument matters: with bare char pointers the call would match
// this same constructor again instead of the one taking strings, and it would delegate to itself.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(
    const char* name, const char* comment, std::int64_t startTime, std::int64_t startTimeFrameRateNumerator,
    std::int64_t startTimeFrameRateDenominator, std::int64_t duration, std::int64_t durationFrameRateNumerator,
    std::int64_t durationFrameRateDenominator, const char* markerType, const char* location, const char* target,
    const char* cuePointType, std::vector<XMPCuePointParam>&& cuePointParams, const char* speaker,
    const char* probability, const char* markerID, std::shared_ptr<void> extension)
    : XMPTemporalMetadataInfo(std::string(TextOrEmpty(name)), std::string(TextOrEmpty(comment)), startTime,
                              startTimeFrameRateNumerator, startTimeFrameRateDenominator, duration,
                              durationFrameRateNumerator, durationFrameRateDenominator,
                              std::string(TextOrEmpty(markerType)), std::string(TextOrEmpty(location)),
                              std::string(TextOrEmpty(target)), std::string(TextOrEmpty(cuePointType)),
                              std::move(cuePointParams), std::string(TextOrEmpty(speaker)),
                              std::string(TextOrEmpty(probability)), std::string(TextOrEmpty(markerID)),
                              std::move(extension)) {}

// The final step for markers. It takes over the strings and the list by move, sets the form to
// kInfoForm_Marker and zeroes the reported clipped times, which a plain marker does not receive.
// The containing instance, track name and track type are not parameters here, as they belong to
// reports. Normalising has to wait for the body, because ForwardSpan rewrites the start and
// duration members in place.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(
    std::string&& name, std::string&& comment, std::int64_t startTime, std::int64_t startTimeFrameRateNumerator,
    std::int64_t startTimeFrameRateDenominator, std::int64_t duration, std::int64_t durationFrameRateNumerator,
    std::int64_t durationFrameRateDenominator, std::string&& markerType, std::string&& location,
    std::string&& target, std::string&& cuePointType, std::vector<XMPCuePointParam>&& cuePointParams,
    std::string&& speaker, std::string&& probability, std::string&& markerID,
    std::shared_ptr<void> extension)
    : m_infoForm(kInfoForm_Marker),
      m_name(std::move(name)),
      m_comment(std::move(comment)),
      m_markerID(std::move(markerID)),
      m_startTime(startTime),
      m_startTimeFrameRateNumerator(startTimeFrameRateNumerator),
      m_startTimeFrameRateDenominator(startTimeFrameRateDenominator),
      m_duration(duration),
      m_durationFrameRateNumerator(durationFrameRateNumerator),
      m_durationFrameRateDenominator(durationFrameRateDenominator),
      m_reportedClippedStartTime(0),
      m_reportedClippedDuration(0),
      m_markerType(std::move(markerType)),
      m_location(std::move(location)),
      m_target(std::move(target)),
      m_cuePointType(std::move(cuePointType)),
      m_cuePointParamList(std::move(cuePointParams)),
      m_speaker(std::move(speaker)),
      m_probability(std::move(probability)),
      m_extension(std::move(extension)) {
  // A marker given with a negative duration runs backwards from its start:
  // store it forwards and flag it in the part mapping.
  if (tracks::ForwardSpan(&m_startTime, &m_duration)) {
    // Set only when the span was turned round. For example, a duration of -30 gets this text,
    // while durations of 0 and 30 leave the mapping as initialised.
    m_reportedPartMapping = kReversedPartMapping;
  }
}

// Describes a marker as found in a document, with its containing instance, its track and its
// clipped times. Unlike the marker constructors it does not call ForwardSpan, so a negative
// duration is kept and the part mapping is exactly the caller's text, or empty for null. The cue
// point list is taken by value: a caller can move it in, or pass an lvalue and keep its own.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(
    const char* name, const char* comment, const char* reportedContainingInstanceID, const char* reportedTrackName,
    const char* reportedTrackType, std::int64_t startTime, std::int64_t startTimeFrameRateNumerator,
    std::int64_t startTimeFrameRateDenominator, std::int64_t duration, std::int64_t durationFrameRateNumerator,
    std::int64_t durationFrameRateDenominator, std::int64_t reportedClippedStartTime,
    std::int64_t reportedClippedDuration, const char* reportedPartMapping, const char* markerType,
    const char* location, const char* target, const char* cuePointType, std::vector<XMPCuePointParam> cuePointParams,
    const char* speaker, const char* probability, const char* markerID, std::shared_ptr<void> extension)
    : m_infoForm(kInfoForm_MarkerReportback),
      m_name(TextOrEmpty(name)),
      m_comment(TextOrEmpty(comment)),
      m_markerID(TextOrEmpty(markerID)),
      m_reportedContainingInstanceID(TextOrEmpty(reportedContainingInstanceID)),
      m_reportedTrackName(TextOrEmpty(reportedTrackName)),
      m_reportedTrackType(TextOrEmpty(reportedTrackType)),
      m_startTime(startTime),
      m_startTimeFrameRateNumerator(startTimeFrameRateNumerator),
      m_startTimeFrameRateDenominator(startTimeFrameRateDenominator),
      m_duration(duration),
      m_durationFrameRateNumerator(durationFrameRateNumerator),
      m_durationFrameRateDenominator(durationFrameRateDenominator),
      m_reportedClippedStartTime(reportedClippedStartTime),
      m_reportedClippedDuration(reportedClippedDuration),
      m_reportedPartMapping(TextOrEmpty(reportedPartMapping)),
      m_markerType(TextOrEmpty(markerType)),
      m_location(TextOrEmpty(location)),
      m_target(TextOrEmpty(target)),
      m_cuePointType(TextOrEmpty(cuePointType)),
      m_cuePointParamList(std::move(cuePointParams)),
      m_speaker(TextOrEmpty(speaker)),
      m_probability(TextOrEmpty(probability)),
      m_extension(std::move(extension)) {}

// Describes component metadata instead of a marker. It takes the component's instance ID, but no
// comment, track, marker type, cue points or marker ID, so code that handles mixed reports should
// look at the form before relying on those fields. As in the marker report, the span is stored as
// given.
XMPTemporalMetadataInfo::XMPTemporalMetadataInfo(
    const char* name, const char* reportedContainingInstanceID, std::int64_t startTime,
    std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator, std::int64_t duration,
    std::int64_t durationFrameRateNumerator, std::int64_t durationFrameRateDenominator,
    std::int64_t reportedClippedStartTime, std::int64_t reportedClippedDuration, const char* reportedPartMapping,
    const char* componentMetadataInstanceId, std::shared_ptr<void> extension)
    : m_infoForm(kInfoForm_ComponentMetadataReportback),
      m_name(TextOrEmpty(name)),
      m_reportedContainingInstanceID(TextOrEmpty(reportedContainingInstanceID)),
      m_startTime(startTime),
      m_startTimeFrameRateNumerator(startTimeFrameRateNumerator),
      m_startTimeFrameRateDenominator(startTimeFrameRateDenominator),
      m_duration(duration),
      m_durationFrameRateNumerator(durationFrameRateNumerator),
      m_durationFrameRateDenominator(durationFrameRateDenominator),
      m_reportedClippedStartTime(reportedClippedStartTime),
      m_reportedClippedDuration(reportedClippedDuration),
      m_reportedPartMapping(TextOrEmpty(reportedPartMapping)),
      m_extension(std::move(extension)),
      m_componentMetadataInstanceId(TextOrEmpty(componentMetadataInstanceId)) {}

// Returns the address of the member itself, without a copy. The pointer is valid only while this
// object lives, and the text behind it changes if the member is changed. The form is not
// consulted, so a field that does not belong to this kind of record still gives a non-null
// pointer.
const std::string* XMPTemporalMetadataInfo::GetMarkerFieldPtr(_infoFieldEnum field) const noexcept {
  // There is no default case, so a compiler that checks enum switches can warn when a new field is
  // added without a case here.
  switch (field) {
    case kInfoField_Name:
      return &m_name;
    case kInfoField_Comment:
      return &m_comment;
    case kInfoField_ReportedPartMapping:
      return &m_reportedPartMapping;
    case kInfoField_ReportedContainingInstanceID:
      return &m_reportedContainingInstanceID;
    case kInfoField_ReportedTrackName:
      return &m_reportedTrackName;
    case kInfoField_ReportedTrackType:
      return &m_reportedTrackType;
    case kInfoField_MarkerType:
      return &m_markerType;
    case kInfoField_Location:
      return &m_location;
    case kInfoField_Target:
      return &m_target;
    case kInfoField_CuePointType:
      return &m_cuePointType;
    case kInfoField_Speaker:
      return &m_speaker;
    case kInfoField_Probability:
      return &m_probability;
    case kInfoField_ComponentMetadataInstanceID:
      return &m_componentMetadataInstanceId;
    case kInfoField_MarkerID:
      return &m_markerID;
  }
  // Reached for a value that matches no case, such as an integer cast to the enum. Callers must
  // check for null, as GetMarkerField does.
  return nullptr;
}

// The copying counterpart of GetMarkerFieldPtr. The caller owns the result, which stays valid
// after this object is gone.
void XMPTemporalMetadataInfo::GetMarkerField(std::string* out, _infoFieldEnum field) const {
  // A null destination makes the call do nothing.
  if (out == nullptr) return;
  const std::string* selected = GetMarkerFieldPtr(field);
  if (selected == nullptr) {
    // An unknown field empties the destination, so a text left from an earlier call cannot be
    // mistaken for the answer.
    out->clear();
  } else if (selected != out) {
    *out = *selected;
  }
}

// Prints the members in a fixed layout, then lets each cue point and keyword print itself. Texts
// go through %s, so a string with an embedded null character is shown only up to that character.
void XMPTemporalMetadataInfo::debug_Dump() const {
  // Flushing here and at the end keeps this block in order with output that reaches the same
  // terminal by other routes, such as stderr.
  std::fflush(stdout);
  std::printf("          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Entering\n");
  // The form appears both as a number and by name, so an unknown value can still be identified.
  std::printf("            m_infoForm=                      '%d' = '%s'\n", static_cast<int>(m_infoForm),
              InfoFormName(m_infoForm));
  std::printf("            m_name=                          '%s'\n", m_name.c_str());
  std::printf("            m_comment=                       '%s'\n", m_comment.c_str());
  std::printf("            m_markerID=                      '%s'\n", m_markerID.c_str());
  std::printf("            m_reportedContainingInstanceID=  '%s'\n", m_reportedContainingInstanceID.c_str());
  std::printf("            m_reportedTrackName=             '%s'\n", m_reportedTrackName.c_str());
  std::printf("            m_reportedTrackType=             '%s'\n", m_reportedTrackType.c_str());

  // This label has no newline; the tick helper prints the value after it on the same line.
  std::printf("            m_startTime=                     ");
  ticks::PrintTickTime(m_startTime);
  // The cast to long long is needed because int64_t is plain long on some platforms, while %lld
  // expects long long. The line is left open for the helper that follows to finish.
  std::printf("            m_startTimeFrameRateNumerator=   '%lld'",
              static_cast<long long>(m_startTimeFrameRateNumerator));
  ticks::PrintUnspecifiedMarkAndEnd(m_startTimeFrameRateNumerator);
  std::printf("            m_startTimeFrameRateDenominator= '%lld'",
              static_cast<long long>(m_startTimeFrameRateDenominator));
  ticks::PrintUnspecifiedMarkAndEnd(m_startTimeFrameRateDenominator);
  std::printf("            m_duration=                      ");
  ticks::PrintTickTime(m_duration);
  std::printf("            m_durationFrameRateNumerator=    '%lld'",
              static_cast<long long>(m_durationFrameRateNumerator));
  ticks::PrintUnspecifiedMarkAndEnd(m_durationFrameRateNumerator);
  std::printf("            m_durationFrameRateDenominator=  '%lld'",
              static_cast<long long>(m_durationFrameRateDenominator));
  ticks::PrintUnspecifiedMarkAndEnd(m_durationFrameRateDenominator);
  std::printf("            m_reportedClippedStartTime=      ");
  ticks::PrintTickTime(m_reportedClippedStartTime);
  std::printf("            m_reportedClippedDuration=       ");
  ticks::PrintTickTime(m_reportedClippedDuration);

  // From here on the members are plain texts again; the part mapping shows whether a marker was
  // reversed at construction.
  std::printf("            m_reportedPartMapping=           '%s'\n", m_reportedPartMapping.c_str());
  std::printf("            m_markerType=                    '%s'\n", m_markerType.c_str());
  std::printf("            m_location=                      '%s'\n", m_location.c_str());
  std::printf("            m_target=                        '%s'\n", m_target.c_str());
  std::printf("            m_cuePointType=                  '%s'\n", m_cuePointType.c_str());

  std::printf("            m_cuePointParamList:\n");
  // The counter is increased before printing, so entries are numbered from 1, not by their index
  // from 0.
  int number = 0;
  for (const XMPCuePointParam& cuePoint : m_cuePointParamList) {
    std::printf("              CuePoint[%d]:\n", ++number);
    cuePoint.debug_Dump();
  }

  std::printf("            m_speaker=                       '%s'\n", m_speaker.c_str());
  std::printf("            m_probability=                   '%s'\n", m_probability.c_str());
  std::printf("            m_componentMetadataInstanceId=   '%s'\n", m_componentMetadataInstanceId.c_str());

  std::printf("            m_KeywordList:\n");
  // The counter is reset so that keywords are numbered from 1 again and do not continue after the
  // cue points.
  number = 0;
  // No constructor in this file takes keywords, so a record just built from these arguments has
  // none from them to list here.
  for (const XMPKeywordData& keyword : m_KeywordList) {
    std::printf("              Keyword[%d]:\n", ++number);
    keyword.debug_Dump();
  }

  std::printf("          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
