#ifndef XMPTOOLKIT_WXMP_CALLS_H
#define XMPTOOLKIT_WXMP_CALLS_H

// The C boundary of the XMP toolkit library.
//
// Every call the client-side templates (TXMPMeta, TXMPUtils, TXMPIterator,
// TXMPDocOps) make into the library goes through one of these free functions.
// The rules every function here follows, and that new ones must follow too:
//
//  * C linkage, marked XMPTK_API, named WXMP<Class>_<Operation>.
//  * Objects cross as opaque refs (XMPMetaRef, XMPIteratorRef, XMPDocOpsRef).
//    Reference counts are moved only by the *_IncrementRefCount and
//    *_DecrementRefCount calls, which never fail.
//  * The last parameter is a WXMP_Result* that the caller zeroed. A failure
//    sets errMessage (valid until the next toolkit call on the same thread) and
//    int32Result (the XMP_Error id); on success errMessage stays null and the
//    answer is in int32Result (yes/no, counts), int64Result, floatResult or
//    ptrResult (new refs).
//  * No C++ exception ever leaves one of these functions.
//  * String outputs are a client string pointer (void*, may be null = "not
//    wanted") plus a SetClientStringProc that assigns the bytes to it. The
//    library calls the setter only on success, so the client string is left
//    untouched by a failing call.
//  * String inputs are NUL-terminated UTF-8; a null namespace or path is
//    treated as "" unless a function says otherwise.
//
// Reserved places for later work, in the same style:
//  * Document operations (TXMPDocOps): functions named WXMPDocOps_*, declared
//    in xmptoolkit/WXMP_DocOps.h, implemented under src/docops/, over an
//    opaque XMPDocOpsRef (declared below).
//  * Bulk marker read and write: functions named WXMPUtils_*Markers*,
//    declared in xmptoolkit/WXMP_Markers.h, implemented under src/markers/.
//  Both may use the internal node model (src/core/XMPNode.h) and the helper
//  xmptk::MetaFromRef() declared in src/core/XMPMetaImpl.h, and must wrap
//  their bodies with XMPTK_ENTER / XMPTK_EXIT from src/core/ResultGuard.h so
//  that exceptions become result records.

#include <stddef.h>

#include "xmptoolkit/XMP_Const.h"
#include "xmptoolkit/XMP_Export.h"

typedef struct XMPMetaOpaque* XMPMetaRef;
typedef struct XMPIteratorOpaque* XMPIteratorRef;
typedef struct XMPDocOpsOpaque* XMPDocOpsRef;

// Assigns len bytes at value to the client's string object clientString.
typedef void (*SetClientStringProc)(void* clientString, XMP_StringPtr value, XMP_StringLen len);
// Makes the client's string object len bytes long (keeping its first bytes)
// and returns its storage, for output written in place.
typedef char* (*ResizeClientStringProc)(void* clientString, size_t len);
// Gives the client's string object room for at least capacity bytes without
// changing its contents (a string that has the room already keeps it).
typedef void (*ReserveClientStringProc)(void* clientString, size_t capacity);

extern "C" {

// ---- toolkit life cycle (reference-counted; calls before Initialize work too)
XMPTK_API void WXMPMeta_Initialize_1(WXMP_Result* result);
XMPTK_API void WXMPMeta_Terminate_1();

// ---- namespace registry
XMPTK_API void WXMPMeta_RegisterNamespace_1(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix,
                                            void* actualPrefix, SetClientStringProc setString,
                                            WXMP_Result* result);
XMPTK_API void WXMPMeta_GetNamespacePrefix_1(XMP_StringPtr namespaceURI, void* prefix,
                                             SetClientStringProc setString, WXMP_Result* result);
XMPTK_API void WXMPMeta_GetNamespaceURI_1(XMP_StringPtr prefix, void* uri, SetClientStringProc setString,
                                          WXMP_Result* result);

// ---- metadata objects
XMPTK_API void WXMPMeta_CTor_1(WXMP_Result* result);  // ptrResult = new XMPMetaRef (count 1)
XMPTK_API void WXMPMeta_IncrementRefCount_1(XMPMetaRef xmpRef);
XMPTK_API void WXMPMeta_DecrementRefCount_1(XMPMetaRef xmpRef);
XMPTK_API void WXMPMeta_Clone_1(XMPMetaRef xmpRef, XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPMeta_Erase_1(XMPMetaRef xmpRef, WXMP_Result* result);

XMPTK_API void WXMPMeta_ParseFromBuffer_1(XMPMetaRef xmpRef, XMP_StringPtr buffer, XMP_StringLen bufferSize,
                                          XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPMeta_SerializeToBuffer_1(XMPMetaRef xmpRef, void* rdfString, SetClientStringProc setString,
                                            XMP_OptionBits options, XMP_StringLen padding,
                                            XMP_StringPtr newline, XMP_StringPtr indent, XMP_Index baseIndent,
                                            WXMP_Result* result);
// The same, written straight into rdfString (which it resizes as it goes;
// left empty on failure).
XMPTK_API void WXMPMeta_SerializeIntoString_1(XMPMetaRef xmpRef, void* rdfString, ResizeClientStringProc resize,
                                              XMP_OptionBits options, XMP_StringLen padding,
                                              XMP_StringPtr newline, XMP_StringPtr indent, XMP_Index baseIndent,
                                              WXMP_Result* result);
// The same, first making room through reserve (null: none) for the size the
// tree expects, so that a new string is allocated and faulted once rather
// than copied each time it outgrows its storage.
XMPTK_API void WXMPMeta_SerializeIntoString_2(XMPMetaRef xmpRef, void* rdfString, ResizeClientStringProc resize,
                                              ReserveClientStringProc reserve, XMP_OptionBits options,
                                              XMP_StringLen padding, XMP_StringPtr newline, XMP_StringPtr indent,
                                              XMP_Index baseIndent, WXMP_Result* result);

XMPTK_API void WXMPMeta_GetProperty_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                      void* propValue, SetClientStringProc setString, XMP_OptionBits* options,
                                      WXMP_Result* result);
XMPTK_API void WXMPMeta_SetProperty_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                      XMP_StringPtr propValue, XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPMeta_DeleteProperty_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                         WXMP_Result* result);
XMPTK_API void WXMPMeta_DoesPropertyExist_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                            WXMP_Result* result);

XMPTK_API void WXMPMeta_GetArrayItem_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                       XMP_Index itemIndex, void* itemValue, SetClientStringProc setString,
                                       XMP_OptionBits* options, WXMP_Result* result);
XMPTK_API void WXMPMeta_SetArrayItem_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                       XMP_Index itemIndex, XMP_StringPtr itemValue, XMP_OptionBits options,
                                       WXMP_Result* result);
XMPTK_API void WXMPMeta_AppendArrayItem_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                          XMP_OptionBits arrayOptions, XMP_StringPtr itemValue,
                                          XMP_OptionBits itemOptions, WXMP_Result* result);
XMPTK_API void WXMPMeta_DeleteArrayItem_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                          XMP_Index itemIndex, WXMP_Result* result);
XMPTK_API void WXMPMeta_CountArrayItems_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                          WXMP_Result* result);

XMPTK_API void WXMPMeta_GetStructField_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                         XMP_StringPtr fieldNS, XMP_StringPtr fieldName, void* fieldValue,
                                         SetClientStringProc setString, XMP_OptionBits* options,
                                         WXMP_Result* result);
XMPTK_API void WXMPMeta_SetStructField_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                         XMP_StringPtr fieldNS, XMP_StringPtr fieldName, XMP_StringPtr fieldValue,
                                         XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPMeta_DeleteStructField_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                            XMP_StringPtr fieldNS, XMP_StringPtr fieldName, WXMP_Result* result);
XMPTK_API void WXMPMeta_DoesStructFieldExist_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS,
                                               XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                               XMP_StringPtr fieldName, WXMP_Result* result);

XMPTK_API void WXMPMeta_GetQualifier_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                       XMP_StringPtr qualNS, XMP_StringPtr qualName, void* qualValue,
                                       SetClientStringProc setString, XMP_OptionBits* options,
                                       WXMP_Result* result);
XMPTK_API void WXMPMeta_SetQualifier_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                       XMP_StringPtr qualNS, XMP_StringPtr qualName, XMP_StringPtr qualValue,
                                       XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPMeta_DeleteQualifier_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                          XMP_StringPtr qualNS, XMP_StringPtr qualName, WXMP_Result* result);
XMPTK_API void WXMPMeta_DoesQualifierExist_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                             XMP_StringPtr qualNS, XMP_StringPtr qualName, WXMP_Result* result);

XMPTK_API void WXMPMeta_GetLocalizedText_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                                           XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                                           void* actualLang, void* itemValue, SetClientStringProc setString,
                                           XMP_OptionBits* options, WXMP_Result* result);
XMPTK_API void WXMPMeta_SetLocalizedText_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                                           XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                                           XMP_StringPtr itemValue, XMP_OptionBits options,
                                           WXMP_Result* result);

// ---- path composition and subtree utilities
XMPTK_API void WXMPUtils_ComposeArrayItemPath_1(XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                                XMP_Index itemIndex, void* fullPath,
                                                SetClientStringProc setString, WXMP_Result* result);
XMPTK_API void WXMPUtils_ComposeStructFieldPath_1(XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                                  XMP_StringPtr fieldNS, XMP_StringPtr fieldName,
                                                  void* fullPath, SetClientStringProc setString,
                                                  WXMP_Result* result);
XMPTK_API void WXMPUtils_ComposeQualifierPath_1(XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                                XMP_StringPtr qualNS, XMP_StringPtr qualName, void* fullPath,
                                                SetClientStringProc setString, WXMP_Result* result);
XMPTK_API void WXMPUtils_DuplicateSubtree_1(XMPMetaRef source, XMPMetaRef dest, XMP_StringPtr sourceNS,
                                            XMP_StringPtr sourceRoot, XMP_StringPtr destNS,
                                            XMP_StringPtr destRoot, XMP_OptionBits options, WXMP_Result* result);
XMPTK_API void WXMPUtils_ApplyTemplate_1(XMPMetaRef workingXMP, XMPMetaRef templateXMP, XMP_OptionBits actions,
                                         WXMP_Result* result);

// ---- iteration
XMPTK_API void WXMPIterator_PropCTor_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                       XMP_OptionBits options, WXMP_Result* result);  // ptrResult = ref
XMPTK_API void WXMPIterator_IncrementRefCount_1(XMPIteratorRef iterRef);
XMPTK_API void WXMPIterator_DecrementRefCount_1(XMPIteratorRef iterRef);
XMPTK_API void WXMPIterator_Next_1(XMPIteratorRef iterRef, void* schemaNS, void* propPath, void* propValue,
                                   SetClientStringProc setString, XMP_OptionBits* options, WXMP_Result* result);
XMPTK_API void WXMPIterator_Skip_1(XMPIteratorRef iterRef, XMP_OptionBits options, WXMP_Result* result);

}  // extern "C"

#endif
