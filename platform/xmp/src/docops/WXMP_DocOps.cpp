// The C boundary of the document operations: each function checks its
// arguments, forwards to DocOpsImpl and turns exceptions into the result
// record.

#include "xmptoolkit/WXMP_DocOps.h"

#include <string>

#include "core/ResultGuard.h"
#include "core/TextChecks.h"
#include "docops/DocIdentity.h"
#include "docops/DocOpsImpl.h"

using xmptk::DocOpsFromRef;

// The object is born with a refCount of 1, which belongs to the caller: it is freed by one
// WXMPDocOps_DecrementRefCount_1 when no further references were added.
void WXMPDocOps_CTor_1(WXMP_Result* wResult) {
  XMPTK_ENTER
  wResult->ptrResult = xmptk::RefFromDocOps(new xmptk::DocOpsImpl());
  XMPTK_EXIT;
}

void WXMPDocOps_IncrementRefCount_1(XMPDocOpsRef docRef) {
  // There is no result record to carry an error here, so a null reference is ignored instead of
  // going through DocOpsFromRef, which throws.
  if (docRef != nullptr) reinterpret_cast<xmptk::DocOpsImpl*>(docRef)->refCount.fetch_add(1);
}

void WXMPDocOps_DecrementRefCount_1(XMPDocOpsRef docRef) {
  if (docRef == nullptr) return;
  auto* doc = reinterpret_cast<xmptk::DocOpsImpl*>(docRef);
  // fetch_sub returns the count from before the subtraction. With two holders the first release
  // gets 2 and the second gets 1, so exactly one of them deletes, even when they run on different
  // threads.
  if (doc->refCount.fetch_sub(1) == 1) delete doc;
}

void WXMPDocOps_SetAppName_1(XMP_StringPtr appName, WXMP_Result* wResult) {
  XMPTK_ENTER
  const std::string name = appName ? appName : "";
  // The check comes before the name is stored, so a throw here leaves the application name as it
  // was.
  xmptk::CheckXMLText(name, "Application name");
  xmptk::SetAppName(name.c_str());
  XMPTK_EXIT;
}

void WXMPDocOps_CreateID_1(XMP_StringPtr prefix, void* idStr, SetClientStringProc setString, WXMP_Result* wResult) {
  XMPTK_ENTER
  const std::string id = xmptk::CreateDocID(prefix);
  // The text leaves through the client's own setter with an explicit length, so no std::string
  // object crosses the C boundary. Without a target or setter the ID is still created but not
  // handed out.
  if (idStr != nullptr && setString != nullptr) setString(idStr, id.data(), static_cast<XMP_StringLen>(id.size()));
  wResult->int32Result = 1;
  XMPTK_EXIT;
}

void WXMPDocOps_NewXMP_1(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr, XMP_OptionBits,
                         WXMP_Result* wResult) {
  XMPTK_ENTER
  DocOpsFromRef(docRef)->NewXMP(xmpRef);
  XMPTK_EXIT;
}

void WXMPDocOps_OpenXMP_1(XMPDocOpsRef docRef, XMPMetaRef xmpRef, XMP_StringPtr, XMP_StringPtr,
                          const XMP_DateTime*, XMP_OptionBits, WXMP_Result* wResult) {
  XMPTK_ENTER
  DocOpsFromRef(docRef)->OpenXMP(xmpRef);
  XMPTK_EXIT;
}

void WXMPDocOps_BranchXMP_1(XMPDocOpsRef docRef, XMPDocOpsRef derivedDocRef, XMPMetaRef derivedMetaRef,
                            XMP_StringPtr, XMP_OptionBits, WXMP_Result* wResult) {
  XMPTK_ENTER
  if (derivedDocRef == nullptr) {
    // Checked first so that a null derived document is reported as a bad parameter; DocOpsFromRef
    // would report it as a bad object, the error kept for a null docRef.
    throw XMP_Error(kXMPErr_BadParam, "Null derived TXMPDocOps pointer passed to BranchXMP");
  }
  DocOpsFromRef(docRef)->BranchXMP(DocOpsFromRef(derivedDocRef), derivedMetaRef);
  XMPTK_EXIT;
}

void WXMPDocOps_PrepareForSave_1(XMPDocOpsRef docRef, XMP_StringPtr, XMP_StringPtr, const XMP_DateTime*,
                                 XMP_OptionBits, WXMP_Result* wResult) {
  XMPTK_ENTER
  DocOpsFromRef(docRef)->PrepareForSave();
  XMPTK_EXIT;
}

void WXMPDocOps_NoteChange_1(XMPDocOpsRef docRef, XMP_StringPtr* partNames, XMP_Index partCount,
                             WXMP_Result* wResult) {
  XMPTK_ENTER
  DocOpsFromRef(docRef)->NoteChange(partNames, partCount);
  XMPTK_EXIT;
}

void WXMPDocOps_HasPartChanged_1(XMPDocOpsRef docRef, XMP_StringPtr prevInstanceID, XMP_StringPtr* partNames,
                                 XMP_Index partCount, WXMP_Result* wResult) {
  XMPTK_ENTER
  const XMP_TriState answer = DocOpsFromRef(docRef)->HasPartChanged(prevInstanceID, partNames, partCount);
  // The answer is widened as a signed value and then stored as unsigned, so a value of -1 would
  // travel as 0xFFFFFFFF and come back intact when cast to a signed integer.
  wResult->int32Result = static_cast<XMP_Uns32>(static_cast<XMP_Int32>(answer));
  XMPTK_EXIT;
}

void WXMPDocOps_GetPartChangeID_1(XMPDocOpsRef docRef, XMP_StringPtr* partNames, XMP_Index partCount,
                                  void* changeID, SetClientStringProc setString, WXMP_Result* wResult) {
  XMPTK_ENTER
  std::string id;
  const bool found = DocOpsFromRef(docRef)->GetPartChangeID(partNames, partCount, &id);
  // When no ID is found the client's string is left untouched, and the 0 in int32Result is what
  // tells this from an ID that is empty.
  if (found && changeID != nullptr && setString != nullptr) {
    setString(changeID, id.data(), static_cast<XMP_StringLen>(id.size()));
  }
  wResult->int32Result = found ? 1 : 0;
  XMPTK_EXIT;
}

void WXMPDocOps_EnsureIDsExist_1(XMPDocOpsRef docRef, XMP_OptionBits, WXMP_Result* wResult) {
  XMPTK_ENTER
  wResult->int32Result = DocOpsFromRef(docRef)->EnsureIDsExist() ? 1 : 0;
  XMPTK_EXIT;
}

void WXMPDocOps_IsDirty_1(XMPDocOpsRef docRef, XMP_Index* reasonCount, XMP_StringPtr** dirtyReasons,
                          WXMP_Result* wResult) {
  // Unlike the ID calls, this one uses no string setter: the reasons go back as a plain array of
  // pointers, and nothing here copies their texts for the client.
  XMPTK_ENTER
  wResult->int32Result = DocOpsFromRef(docRef)->IsDirty(reasonCount, dirtyReasons) ? 1 : 0;
  XMPTK_EXIT;
}
