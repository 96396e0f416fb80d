#ifndef XMPTOOLKIT_WXMP_DOCOPS_H
#define XMPTOOLKIT_WXMP_DOCOPS_H

// The C boundary of the document operations (TXMPDocOps). Same rules as every
// call in WXMP_Calls.h: C linkage, opaque refs, a zeroed WXMP_Result as last
// parameter, no exception ever leaves a function. The behaviour of each call
// is described with its client-side member in TXMPDocOps.h.

#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"
#include "xmptoolkit/XMP_Export.h"

extern "C" {

// ---- objects (reference-counted like XMPMetaRef)
XMPTK_API void WXMPDocOps_CTor_1(WXMP_Result* result);  // ptrResult = new XMPDocOpsRef (count 1)
XMPTK_API void WXMPDocOps_IncrementRefCount_1(XMPDocOpsRef docRef);
XMPTK_API void WXMPDocOps_DecrementRefCount_1(XMPDocOpsRef docRef);

// ---- process-wide
XMPTK_API void WXMPDocOps_SetAppName_1(XMP_StringPtr appName, WXMP_Result* result);
XMPTK_API void WXMPDocOps_CreateID_1(XMP_StringPtr prefix, void* idStr, SetClientStringProc setString,
                                     WXMP_Result* result);  // int32Result = 1

// ---- binding
XMPTK_API void WXMPDocOps_NewXMP_1(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr mimeType,
                                   XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPDocOps_OpenXMP_1(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr mimeType,
                                    XMP_StringPtr filePath, const XMP_DateTime* fileModTime,
                                    XMP_OptionBits options, WXMP_Result* result);
// derivedMetaRef may be null.
XMPTK_API void WXMPDocOps_BranchXMP_1(XMPDocOpsRef docRef, XMPDocOpsRef derivedDocRef, XMPMetaRef derivedMetaRef,
                                      XMP_StringPtr mimeType, XMP_OptionBits options, WXMP_Result* result);

// ---- change tracking and saving
XMPTK_API void WXMPDocOps_PrepareForSave_1(XMPDocOpsRef docRef, XMP_StringPtr mimeType, XMP_StringPtr filePath,
                                           const XMP_DateTime* fileModTime, XMP_OptionBits options,
                                           WXMP_Result* result);
XMPTK_API void WXMPDocOps_NoteChange_1(XMPDocOpsRef docRef, XMP_StringPtr* partNames, XMP_Index partCount,
                                       WXMP_Result* result);
// int32Result = the XMP_TriState answer (1, 0, -1) as a signed 32-bit value.
XMPTK_API void WXMPDocOps_HasPartChanged_1(XMPDocOpsRef docRef, XMP_StringPtr prevInstanceID,
                                           XMP_StringPtr* partNames, XMP_Index partCount, WXMP_Result* result);
// int32Result = found; changeID (may be null) is set only when found.
XMPTK_API void WXMPDocOps_GetPartChangeID_1(XMPDocOpsRef docRef, XMP_StringPtr* partNames, XMP_Index partCount,
                                            void* changeID, SetClientStringProc setString, WXMP_Result* result);
// int32Result = 1 when an ID was created.
XMPTK_API void WXMPDocOps_EnsureIDsExist_1(XMPDocOpsRef docRef, XMP_OptionBits options, WXMP_Result* result);
// int32Result = dirty. reasonCount and dirtyReasons may be null; the reason
// array belongs to the document object.
XMPTK_API void WXMPDocOps_IsDirty_1(XMPDocOpsRef docRef, XMP_Index* reasonCount, XMP_StringPtr** dirtyReasons,
                                    WXMP_Result* result);

}  // extern "C"

#endif
