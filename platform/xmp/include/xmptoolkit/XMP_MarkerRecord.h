#ifndef XMPTOOLKIT_XMP_MARKERRECORD_H
#define XMPTOOLKIT_XMP_MARKERRECORD_H

// The marker record of the bulk marker calls (TXMPUtils::ReadMarkers and
// WriteMarkers), as the toolkit and its clients exchange it by address.
//
// A record is kXMP_MarkerRecordSize (232) bytes, 8-byte aligned, laid out as
// the offsets below say. Texts are XMP_MarkerText: a pointer to UTF-8 bytes
// and their length; a null pointer or a zero length means "absent". The cue
// list (offset 160) and the extension owner (offset 200) belong to the
// client: the toolkit never touches them directly and reaches the cue list
// only through the client's callbacks.
//
// The extension (pointer at 216, release function at 224) carries what the
// named fields cannot: the other fields and qualifiers of a marker read from
// a file. The toolkit allocates it on read, hands out its own release
// function with it, and on write interprets only extension pointers it
// allocated and that have not been released yet; any other pointer is
// ignored. The client must call the release function exactly once (or hand
// pointer and function to a smart pointer that does).

#include <cstddef>

#include "xmptoolkit/XMP_Const.h"

// A text field: UTF-8 bytes and their count; 16 bytes.
struct XMP_MarkerText {
  const char* ptr;
  XMP_Uns32 len;
  XMP_Uns32 pad;
};

// One cue point parameter: key and value texts; 32 bytes.
struct XMP_MarkerCueEntry {
  XMP_MarkerText key;
  XMP_MarkerText value;
};

static_assert(sizeof(XMP_MarkerText) == 16, "XMP_MarkerText must be 16 bytes");
static_assert(offsetof(XMP_MarkerText, len) == 8, "XMP_MarkerText length at offset 8");
static_assert(sizeof(XMP_MarkerCueEntry) == 32, "XMP_MarkerCueEntry must be 32 bytes");
static_assert(offsetof(XMP_MarkerCueEntry, value) == 16, "XMP_MarkerCueEntry value at offset 16");

// Byte offsets of the fields of a marker record.
constexpr XMP_Uns32 kXMP_MarkerStartTimeOffset = 0;
constexpr XMP_Uns32 kXMP_MarkerDurationOffset = 16;
constexpr XMP_Uns32 kXMP_MarkerCommentOffset = 32;
constexpr XMP_Uns32 kXMP_MarkerNameOffset = 48;
constexpr XMP_Uns32 kXMP_MarkerLocationOffset = 64;
constexpr XMP_Uns32 kXMP_MarkerTargetOffset = 80;
constexpr XMP_Uns32 kXMP_MarkerTypeOffset = 96;
constexpr XMP_Uns32 kXMP_MarkerCuePointTypeOffset = 112;
constexpr XMP_Uns32 kXMP_MarkerSpeakerOffset = 128;
constexpr XMP_Uns32 kXMP_MarkerProbabilityOffset = 144;
constexpr XMP_Uns32 kXMP_MarkerCueListOffset = 160;  // 24 bytes, the client's own
constexpr XMP_Uns32 kXMP_MarkerGuidOffset = 184;
constexpr XMP_Uns32 kXMP_MarkerExtensionOwnerOffset = 200;  // 16 bytes, the client's own
constexpr XMP_Uns32 kXMP_MarkerExtensionOffset = 216;         // void*
constexpr XMP_Uns32 kXMP_MarkerExtensionReleaseOffset = 224;  // XMP_MarkerExtensionReleaseProc
constexpr XMP_Uns32 kXMP_MarkerRecordSize = 232;

// Makes the client's record vector hold count zeroed records; returns the
// first one, or null when that fails.
typedef void* (*XMP_MarkerRecordsResizeProc)(void* clientVector, XMP_Uns32 count);
// Makes the record's cue list hold count zeroed entries; returns the first,
// or null when that fails.
typedef void* (*XMP_MarkerCuesResizeProc)(void* record, XMP_Uns32 count);
// Gives the record's cue entries: *count of them, *firstEntry the address of
// the first (only looked at when *count is at least 1).
typedef void (*XMP_MarkerCuesGetProc)(const void* record, const void** firstEntry, XMP_Uns32* count);
// Gives the next records of a streamed write, those of the markers from
// number `first` (counting from 0) on: returns the address of the first and
// sets *filled to their number (at least 1, at most the markers left), or
// returns null when the client cannot give them.
typedef const void* (*XMP_MarkerRecordsFillProc)(void* client, XMP_Uns32 first, XMP_Uns32* filled);
// Frees an extension object made by the toolkit.
typedef void (*XMP_MarkerExtensionReleaseProc)(void* extension);

#endif
