// The C boundary of the bulk marker calls.

#include "xmptoolkit/WXMP_Markers.h"

#include <utility>

#include "core/ResultGuard.h"
#include "core/XMPMetaImpl.h"
#include "core/XPath.h"
#include "markers/MarkerBulk.h"

namespace {

void CheckRecordSize(XMP_Uns32 recordSize) {
  if (recordSize != kXMP_MarkerRecordSize) {
    throw XMP_Error(kXMPErr_BadParam, ("Marker record size must be " + std::to_string(kXMP_MarkerRecordSize) +
                                       ", not " + std::to_string(recordSize))
                                          .c_str());
  }
}

}  // namespace

void WXMPUtils_ReadMarkers_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                             void* clientVector, XMP_Uns32 recordSize, XMP_MarkerRecordsResizeProc resizeRecords,
                             XMP_MarkerCuesResizeProc resizeCues, WXMP_Result* wResult) {
  XMPTK_ENTER
  xmptk::XMPMetaImpl* meta = xmptk::MetaFromRef(xmpRef);
  CheckRecordSize(recordSize);
  if (resizeRecords == nullptr || resizeCues == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, "Null marker record or cue point resize callback");
  }
  const xmptk::ParsedPath path = xmptk::ParsePath(schemaNS, markersPath);
  const xmptk::Node* markers = xmptk::FindNode(*meta, path);
  if (markers == nullptr || !markers->IsArray()) {
    wResult->int32Result = 0;
  } else {
    xmptk::ReadMarkerArray(*markers, clientVector, resizeRecords, resizeCues);
    wResult->int32Result = 1;
  }
  XMPTK_EXIT;
}

void WXMPUtils_WriteMarkers_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                              XMP_Uns32 count, const void* firstRecord, XMP_Uns32 recordSize,
                              XMP_MarkerCuesGetProc getCues, WXMP_Result* wResult) {
  XMPTK_ENTER
  if (xmpRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer");
  xmptk::XMPMetaImpl* meta = xmptk::MetaFromRef(xmpRef);
  CheckRecordSize(recordSize);
  if (count != 0) {
    if (firstRecord == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null first marker record");
    if (getCues == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null cue point getter callback");
    const xmptk::ParsedPath path = xmptk::ParsePath(schemaNS, markersPath);
    // The items are complete before the tree changes: record texts may
    // point into the very array being replaced.
    xmptk::NodeList items =
        xmptk::BuildMarkerItems(count, static_cast<const unsigned char*>(firstRecord), getCues);
    const XMP_OptionBits seq = kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered;
    xmptk::Node* markers = xmptk::FindOrCreateNode(*meta, path, seq);
    markers->ResetContent(seq);
    markers->children = std::move(items);
  }
  XMPTK_EXIT;
}
