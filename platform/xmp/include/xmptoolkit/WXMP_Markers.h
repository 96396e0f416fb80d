#ifndef XMPTOOLKIT_WXMP_MARKERS_H
#define XMPTOOLKIT_WXMP_MARKERS_H

// The C boundary of the bulk marker calls (TXMPUtils::ReadMarkers and
// WriteMarkers). Same rules as every call in WXMP_Calls.h; the behaviour is
// described with the client-side members in TXMPUtils.h.

#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"
#include "xmptoolkit/XMP_Export.h"
#include "xmptoolkit/XMP_MarkerRecord.h"

extern "C" {

// int32Result = 1 when the markers array was found.
XMPTK_API void WXMPUtils_ReadMarkers_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                       void* clientVector, XMP_Uns32 recordSize,
                                       XMP_MarkerRecordsResizeProc resizeRecords,
                                       XMP_MarkerCuesResizeProc resizeCues, WXMP_Result* result);

// int32Result = 1 when the markers array was found.
XMPTK_API void WXMPUtils_ReadMarkerRange_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                           XMP_Uns32 first, XMP_Uns32 maxCount, void* clientVector,
                                           XMP_Uns32 recordSize, XMP_MarkerRecordsResizeProc resizeRecords,
                                           XMP_MarkerCuesResizeProc resizeCues, WXMP_Result* result);

XMPTK_API void WXMPUtils_WriteMarkerStream_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                             XMP_Uns32 count, XMP_MarkerRecordsFillProc fill, void* client,
                                             XMP_Uns32 recordSize, XMP_MarkerCuesGetProc getCues,
                                             WXMP_Result* result);

XMPTK_API void WXMPUtils_WriteMarkers_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                        XMP_Uns32 count, const void* firstRecord, XMP_Uns32 recordSize,
                                        XMP_MarkerCuesGetProc getCues, WXMP_Result* result);

}  // extern "C"

#endif
