/*
 * Supplies the interned names of the marker fields and their offsets in a marker record. Both
 * tables are indexed by MarkerField, so a change to that enum must be made in both.
 */
#include "markers/MarkerFields.h"

#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

const MarkerNames& TheMarkerNames() {
  // Initialised once, even with several threads. If the lambda throws, the next call tries again.
  static const MarkerNames names = [] {
    const Namespace* dm = FindNamespaceByURI(kXMP_NS_DM);
    if (dm == nullptr) throw XMP_Error(kXMPErr_InternalFailure, "The xmpDM namespace is not registered");
    static const char* const locals[kMarkerFieldCount] = {
        "startTime", "duration", "comment",     "name",    "location",       "target",
        "type",      "cuePointType", "speaker", "probability", "cuePointParams", "guid"};
    MarkerNames n{};
    // Interning lets FieldOf compare pointers instead of texts.
    for (int i = 0; i < kMarkerFieldCount; ++i) n.field[i] = InternName(dm, locals[i]);
    n.cueKey = InternName(dm, "key");
    n.cueValue = InternName(dm, "value");
    return n;
  }();
  return names;
}

// field must lie in 0 to kMarkerFieldCount - 1. The 0 at index 10 only fills the place of
// kFieldCuePointParams.
XMP_Uns32 TextOffset(int field) {
  static const XMP_Uns32 offsets[kMarkerFieldCount] = {
      kXMP_MarkerStartTimeOffset, kXMP_MarkerDurationOffset,     kXMP_MarkerCommentOffset,
      kXMP_MarkerNameOffset,      kXMP_MarkerLocationOffset,     kXMP_MarkerTargetOffset,
      kXMP_MarkerTypeOffset,      kXMP_MarkerCuePointTypeOffset, kXMP_MarkerSpeakerOffset,
      kXMP_MarkerProbabilityOffset, 0,                           kXMP_MarkerGuidOffset};
  return offsets[field];
}

}  // namespace xmptk
