#ifndef XMPTOOLKIT_MARKERS_MARKERFIELDS_H
#define XMPTOOLKIT_MARKERS_MARKERFIELDS_H

// The named fields of an xmpDM Marker struct, in the order a marker is
// written, with their interned names and their place in a marker record.

#include <cstring>

#include "core/Namespaces.h"
#include "xmptoolkit/XMP_MarkerRecord.h"

namespace xmptk {

enum MarkerField : int {
  kFieldStartTime,
  kFieldDuration,
  kFieldComment,
  kFieldName,
  kFieldLocation,
  kFieldTarget,
  kFieldType,
  kFieldCuePointType,
  kFieldSpeaker,
  kFieldProbability,
  kFieldCuePointParams,  // the cue list, no text of its own
  kFieldGuid,
  kMarkerFieldCount,
  kNotAMarkerField = -1
};

struct MarkerNames {
  const QName* field[kMarkerFieldCount];
  const QName* cueKey;
  const QName* cueValue;

  // The field a name stands for, or kNotAMarkerField.
  int FieldOf(const QName* name) const {
    for (int i = 0; i < kMarkerFieldCount; ++i)
      if (field[i] == name) return i;
    return kNotAMarkerField;
  }
};

// Interned once; valid for the life of the process.
const MarkerNames& TheMarkerNames();

// Byte offset of a text field in a record (not for kFieldCuePointParams).
XMP_Uns32 TextOffset(int field);

inline XMP_MarkerText GetRecordText(const unsigned char* record, XMP_Uns32 offset) {
  XMP_MarkerText text;
  std::memcpy(&text, record + offset, sizeof text);
  return text;
}
inline void SetRecordText(unsigned char* record, XMP_Uns32 offset, const char* ptr, size_t len) {
  const XMP_MarkerText text{ptr, static_cast<XMP_Uns32>(len), 0};
  std::memcpy(record + offset, &text, sizeof text);
}
inline bool IsPresent(const XMP_MarkerText& text) { return text.ptr != nullptr && text.len != 0; }

}  // namespace xmptk

#endif
