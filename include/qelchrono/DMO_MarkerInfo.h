#ifndef QELCHRONO_DMO_MARKERINFO_H
#define QELCHRONO_DMO_MARKERINFO_H

// DMO_MarkerInfo: one marker as the toolkit's bulk marker calls exchange it,
// 232 bytes laid out exactly as xmptoolkit/XMP_MarkerRecord.h says (checked
// below field by field).
//
// Texts are UTF-8 views (pointer + length; null or zero length = absent).
// After a bulk read they point into the metadata object that was read and
// stay valid until that object next changes; copy them (MarkerTextView) to
// keep them longer. For a bulk write they may point anywhere that stays
// valid during the call, including into the object being written.
//
// The extension carries what a marker read from a file holds beyond these
// fields (foreign fields, qualifiers); keep it with the record and a write
// puts that data back. It is owned by `extension`; `extensionPtr` and
// `extensionRelease` are the raw form exchanged with the toolkit. A record
// made by the program has no extension.
//
// A new record (DMO_MarkerInfo info; or DMO_MarkerInfo{}) is all zero.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include <xmptoolkit/XMP_MarkerRecord.h>

namespace qelchrono {

struct DMO_MarkerInfo {
  XMP_MarkerText startTime{};     // external time string
  XMP_MarkerText duration{};      // external time string
  XMP_MarkerText comment{};
  XMP_MarkerText name{};
  XMP_MarkerText location{};
  XMP_MarkerText target{};
  XMP_MarkerText type{};
  XMP_MarkerText cuePointType{};
  XMP_MarkerText speaker{};
  XMP_MarkerText probability{};
  std::vector<XMP_MarkerCueEntry> cuePoints;  // cuePointParams key/value pairs, in order
  XMP_MarkerText guid{};
  std::shared_ptr<void> extension;            // owns extensionPtr after a read
  void* extensionPtr = nullptr;
  XMP_MarkerExtensionReleaseProc extensionRelease = nullptr;
};

static_assert(sizeof(DMO_MarkerInfo) == kXMP_MarkerRecordSize, "DMO_MarkerInfo must be 232 bytes");
static_assert(alignof(DMO_MarkerInfo) == 8, "DMO_MarkerInfo must be 8-byte aligned");
static_assert(sizeof(std::vector<XMP_MarkerCueEntry>) == 24, "the cue list slot is 24 bytes");
static_assert(sizeof(std::shared_ptr<void>) == 16, "the extension owner slot is 16 bytes");
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(DMO_MarkerInfo, startTime) == kXMP_MarkerStartTimeOffset, "startTime offset");
static_assert(offsetof(DMO_MarkerInfo, duration) == kXMP_MarkerDurationOffset, "duration offset");
static_assert(offsetof(DMO_MarkerInfo, comment) == kXMP_MarkerCommentOffset, "comment offset");
static_assert(offsetof(DMO_MarkerInfo, name) == kXMP_MarkerNameOffset, "name offset");
static_assert(offsetof(DMO_MarkerInfo, location) == kXMP_MarkerLocationOffset, "location offset");
static_assert(offsetof(DMO_MarkerInfo, target) == kXMP_MarkerTargetOffset, "target offset");
static_assert(offsetof(DMO_MarkerInfo, type) == kXMP_MarkerTypeOffset, "type offset");
static_assert(offsetof(DMO_MarkerInfo, cuePointType) == kXMP_MarkerCuePointTypeOffset, "cuePointType offset");
static_assert(offsetof(DMO_MarkerInfo, speaker) == kXMP_MarkerSpeakerOffset, "speaker offset");
static_assert(offsetof(DMO_MarkerInfo, probability) == kXMP_MarkerProbabilityOffset, "probability offset");
static_assert(offsetof(DMO_MarkerInfo, cuePoints) == kXMP_MarkerCueListOffset, "cue list offset");
static_assert(offsetof(DMO_MarkerInfo, guid) == kXMP_MarkerGuidOffset, "guid offset");
static_assert(offsetof(DMO_MarkerInfo, extension) == kXMP_MarkerExtensionOwnerOffset, "extension owner offset");
static_assert(offsetof(DMO_MarkerInfo, extensionPtr) == kXMP_MarkerExtensionOffset, "extension pointer offset");
static_assert(offsetof(DMO_MarkerInfo, extensionRelease) == kXMP_MarkerExtensionReleaseOffset,
              "extension release offset");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The text as a string view; empty when absent.
inline std::string_view MarkerTextView(const XMP_MarkerText& text) {
  return (text.ptr != nullptr && text.len != 0) ? std::string_view(text.ptr, text.len) : std::string_view();
}

// Points a text field at text (which must outlive every use of the record);
// an empty text makes the field absent.
inline void SetMarkerText(XMP_MarkerText* field, std::string_view text) {
  *field = text.empty() ? XMP_MarkerText{} : XMP_MarkerText{text.data(), static_cast<XMP_Uns32>(text.size()), 0};
}

}  // namespace qelchrono

#endif
