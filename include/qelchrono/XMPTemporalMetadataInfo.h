#ifndef QELCHRONO_XMPTEMPORALMETADATAINFO_H
#define QELCHRONO_XMPTEMPORALMETADATAINFO_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qelchrono/Export.h>
#include <qelchrono/XMPCuePointParam.h>
#include <qelchrono/XMPKeywordData.h>

namespace qelchrono {

class XMPTemporalMetadataCollector;

// One marker of a track, or one record the collector reports back: texts, a
// start and a duration in ticks each with the frame rate it was written in,
// cue point parameters, keywords and an opaque extension shared with whoever
// supplied it. A value type: copies copy every member and share the
// extension. Only the keyword list changes after construction.
class QELCHRONO_API XMPTemporalMetadataInfo {
 public:
  enum _infoFormEnum : std::int32_t {
    kInfoForm_Marker = 1,
    kInfoForm_MarkerReportback = 2,
    kInfoForm_ComponentMetadataReportback = 3
  };

  // Selects one text field for GetMarkerField / GetMarkerFieldPtr.
  enum _infoFieldEnum : std::int32_t {
    kInfoField_Name = 1,
    kInfoField_Comment = 2,
    kInfoField_ReportedPartMapping = 3,
    kInfoField_ReportedContainingInstanceID = 4,
    kInfoField_ReportedTrackName = 5,
    kInfoField_ReportedTrackType = 6,
    kInfoField_MarkerType = 7,
    kInfoField_Location = 8,
    kInfoField_Target = 9,
    kInfoField_CuePointType = 10,
    kInfoField_Speaker = 11,
    kInfoField_Probability = 12,
    kInfoField_ComponentMetadataInstanceID = 13,
    kInfoField_MarkerID = 14
  };

  // A marker of a track (kInfoForm_Marker). A negative duration marks a
  // reversed marker: the record then starts at startTime + duration, lasts
  // -duration and its part mapping reads "(debug:reversed)"; both results
  // are clamped to [-INT64_MAX, INT64_MAX]. The short form leaves the four
  // frame-rate fields 0. Texts are copied (null is taken as ""; a null
  // markerID leaves the identifier empty), the extension is shared.
  XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime, std::int64_t duration,
                          const char* markerType, const char* location, const char* target,
                          const char* cuePointType, const std::vector<XMPCuePointParam>& cuePointParams,
                          const char* speaker, const char* probability, const char* markerID,
                          std::shared_ptr<void> extension);
  XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime, std::int64_t duration,
                          const char* markerType, const char* location, const char* target,
                          const char* cuePointType, std::vector<XMPCuePointParam>&& cuePointParams,
                          const char* speaker, const char* probability, const char* markerID,
                          std::shared_ptr<void> extension);
  XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime,
                          std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator,
                          std::int64_t duration, std::int64_t durationFrameRateNumerator,
                          std::int64_t durationFrameRateDenominator, const char* markerType, const char* location,
                          const char* target, const char* cuePointType,
                          const std::vector<XMPCuePointParam>& cuePointParams, const char* speaker,
                          const char* probability, const char* markerID, std::shared_ptr<void> extension);
  XMPTemporalMetadataInfo(const char* name, const char* comment, std::int64_t startTime,
                          std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator,
                          std::int64_t duration, std::int64_t durationFrameRateNumerator,
                          std::int64_t durationFrameRateDenominator, const char* markerType, const char* location,
                          const char* target, const char* cuePointType,
                          std::vector<XMPCuePointParam>&& cuePointParams, const char* speaker,
                          const char* probability, const char* markerID, std::shared_ptr<void> extension);
  // The same with the texts handed over: each string is moved in rather than
  // copied (the marker ID may be empty). A text may hold a NUL here; writing
  // the record into XMP then refuses it (XMP_Error 205), as it refuses
  // invalid UTF-8, rather than cutting it.
  XMPTemporalMetadataInfo(std::string&& name, std::string&& comment, std::int64_t startTime,
                          std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator,
                          std::int64_t duration, std::int64_t durationFrameRateNumerator,
                          std::int64_t durationFrameRateDenominator, std::string&& markerType,
                          std::string&& location, std::string&& target, std::string&& cuePointType,
                          std::vector<XMPCuePointParam>&& cuePointParams, std::string&& speaker,
                          std::string&& probability, std::string&& markerID,
                          std::shared_ptr<void> extension);

  XMPTemporalMetadataInfo(const XMPTemporalMetadataInfo&) = default;
  XMPTemporalMetadataInfo(XMPTemporalMetadataInfo&&) noexcept = default;
  XMPTemporalMetadataInfo& operator=(const XMPTemporalMetadataInfo&) = default;
  XMPTemporalMetadataInfo& operator=(XMPTemporalMetadataInfo&&) noexcept = default;
  ~XMPTemporalMetadataInfo() = default;

  _infoFormEnum GetInfoForm() const noexcept { return m_infoForm; }
  std::int64_t GetStartTime() const noexcept { return m_startTime; }
  std::int64_t GetStartTimeFrameRateNumerator() const noexcept { return m_startTimeFrameRateNumerator; }
  std::int64_t GetStartTimeFrameRateDenominator() const noexcept { return m_startTimeFrameRateDenominator; }
  std::int64_t GetDuration() const noexcept { return m_duration; }
  std::int64_t GetDurationFrameRateNumerator() const noexcept { return m_durationFrameRateNumerator; }
  std::int64_t GetDurationFrameRateDenominator() const noexcept { return m_durationFrameRateDenominator; }
  std::int64_t GetReportedClippedStartTime() const noexcept { return m_reportedClippedStartTime; }
  std::int64_t GetReportedClippedDuration() const noexcept { return m_reportedClippedDuration; }
  const std::vector<XMPCuePointParam>& GetCuePointParamList() const noexcept { return m_cuePointParamList; }
  const std::vector<XMPKeywordData>& GetKeywords() const noexcept { return m_KeywordList; }
  const std::shared_ptr<void>& GetExtension() const noexcept { return m_extension; }

  // *out becomes a copy of the selected text, or "" for a value outside the
  // enumeration. Nothing happens when out is null.
  void GetMarkerField(std::string* out, _infoFieldEnum field) const;
  // The selected text itself, or null for a value outside the enumeration.
  const std::string* GetMarkerFieldPtr(_infoFieldEnum field) const noexcept;

  // Gives the start and the duration the frame rates they are counted in
  // when written (a record read from a marker list has none yet).
  void SetFrameRates(std::int64_t startNumerator, std::int64_t startDenominator, std::int64_t durationNumerator,
                     std::int64_t durationDenominator) noexcept {
    m_startTimeFrameRateNumerator = startNumerator;
    m_startTimeFrameRateDenominator = startDenominator;
    m_durationFrameRateNumerator = durationNumerator;
    m_durationFrameRateDenominator = durationDenominator;
  }

  void AddKeyword(const XMPKeywordData& keyword) { m_KeywordList.push_back(keyword); }
  void AddKeyword(XMPKeywordData&& keyword) { m_KeywordList.push_back(std::move(keyword)); }
  void ClearKeywords() noexcept { m_KeywordList.clear(); }
  std::vector<XMPKeywordData>::iterator KeywordListIteratorBegin() noexcept { return m_KeywordList.begin(); }
  std::vector<XMPKeywordData>::iterator KeywordListIteratorEnd() noexcept { return m_KeywordList.end(); }

  void debug_Dump() const;

 private:
  friend class XMPTemporalMetadataCollector;

  // A marker the collector found (kInfoForm_MarkerReportback): every field as
  // passed, no reversal, no keywords. Texts must not be null.
  XMPTemporalMetadataInfo(const char* name, const char* comment, const char* reportedContainingInstanceID,
                          const char* reportedTrackName, const char* reportedTrackType, std::int64_t startTime,
                          std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator,
                          std::int64_t duration, std::int64_t durationFrameRateNumerator,
                          std::int64_t durationFrameRateDenominator, std::int64_t reportedClippedStartTime,
                          std::int64_t reportedClippedDuration, const char* reportedPartMapping,
                          const char* markerType, const char* location, const char* target,
                          const char* cuePointType, std::vector<XMPCuePointParam> cuePointParams,
                          const char* speaker, const char* probability, const char* markerID,
                          std::shared_ptr<void> extension);
  // A document or ingredient the collector reports
  // (kInfoForm_ComponentMetadataReportback); the other texts stay empty.
  XMPTemporalMetadataInfo(const char* name, const char* reportedContainingInstanceID, std::int64_t startTime,
                          std::int64_t startTimeFrameRateNumerator, std::int64_t startTimeFrameRateDenominator,
                          std::int64_t duration, std::int64_t durationFrameRateNumerator,
                          std::int64_t durationFrameRateDenominator, std::int64_t reportedClippedStartTime,
                          std::int64_t reportedClippedDuration, const char* reportedPartMapping,
                          const char* componentMetadataInstanceId, std::shared_ptr<void> extension);

  _infoFormEnum m_infoForm;
  std::string m_name;
  std::string m_comment;
  std::string m_markerID;
  std::string m_reportedContainingInstanceID;
  std::string m_reportedTrackName;
  std::string m_reportedTrackType;
  std::int64_t m_startTime;
  std::int64_t m_startTimeFrameRateNumerator;
  std::int64_t m_startTimeFrameRateDenominator;
  std::int64_t m_duration;
  std::int64_t m_durationFrameRateNumerator;
  std::int64_t m_durationFrameRateDenominator;
  std::int64_t m_reportedClippedStartTime;
  std::int64_t m_reportedClippedDuration;
  std::string m_reportedPartMapping;
  std::string m_markerType;
  std::string m_location;
  std::string m_target;
  std::string m_cuePointType;
  std::vector<XMPCuePointParam> m_cuePointParamList;
  std::string m_speaker;
  std::string m_probability;
  std::shared_ptr<void> m_extension;
  std::string m_componentMetadataInstanceId;
  std::vector<XMPKeywordData> m_KeywordList;
};

}  // namespace qelchrono

#endif
