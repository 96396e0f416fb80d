#ifndef XMPTOOLKIT_TXMPDOCOPS_H
#define XMPTOOLKIT_TXMPDOCOPS_H

// TXMPDocOps: the document operations of XMP Media Management over a
// TXMPMeta - document and instance IDs, the xmpMM:History of events, and
// tracking which parts of a document changed between saves.
//
// Handles. A TXMPDocOps is a handle on a reference-counted document object:
// copies share it (like TXMPMeta). The document object in turn holds its own
// TXMPMeta handle on the bound metadata tree, so the caller's TXMPMeta and the
// document see the same tree, and either may be destroyed first.
//
// Properties written (namespaces xmpMM, xmp, stEvt, stRef):
//   xmpMM:DocumentID, xmpMM:OriginalDocumentID   "xmp.did:" + GUID text
//   xmpMM:InstanceID                              "xmp.iid:" + GUID text
//   xmpMM:History   rdf:Seq of stEvt structs: action, instanceID, when,
//                   softwareAgent (only when SetAppName gave a non-empty
//                   name), changed (only on "saved" events)
//   xmpMM:DerivedFrom  stRef struct: instanceID, documentID,
//                   originalDocumentID (those the source had)
//   xmp:MetadataDate, xmp:ModifyDate   ISO 8601 date-time in UTC,
//                   "YYYY-MM-DDThh:mm:ssZ"
// The MIME types, file paths, file dates and option bits of every call are
// accepted for interface compatibility and not used.
//
// Part names are paths such as "/", "/metadata", "/content",
// "/content/audio". Two names match when they are equal or one is a prefix
// path of the other ("/content" matches "/content/audio" and the other way
// round; "/" matches every name). A part list of count 0 stands for "/".
//
// Binding and errors. A new TXMPDocOps is unbound. NewXMP and OpenXMP bind it
// to a metadata tree. A null TXMPMeta pointer for NewXMP or OpenXMP raises
// kXMPErr_BadParam (4); PrepareForSave, BranchXMP, NoteChange,
// HasPartChanged, GetPartChangeID and EnsureIDsExist on an unbound document
// raise kXMPErr_BadObject (3). A null part list with a count above 0, a null
// or empty part name, or a null derivedDoc raises kXMPErr_BadParam.
// PrepareForSave and BranchXMP raise kXMPErr_BadXMP, changing nothing, when
// the existing xmpMM:History is not an array.
//
// The operations:
//  * NewXMP: binds, then gives the tree fresh DocumentID, OriginalDocumentID
//    (= the new DocumentID) and InstanceID, replaces xmpMM:History by one
//    "created" event, removes xmpMM:DerivedFrom and sets xmp:MetadataDate.
//    Other properties stay. The document is clean afterwards: the "created"
//    event describes the state the tree is in.
//  * OpenXMP: binds to the tree as it is; nothing is written; not dirty.
//    Binding again (NewXMP or OpenXMP) drops the noted changes.
//  * NoteChange: remembers each part name once, in the order first noted.
//  * IsDirty: true when changes are noted. reasonCount and dirtyReasons (both
//    optional) receive the noted part names; the array belongs to the
//    document and stays valid until its next NoteChange, save or binding.
//  * PrepareForSave: nothing on a clean document. On a dirty one: creates a
//    missing DocumentID / OriginalDocumentID, sets a new InstanceID, appends
//    a "saved" event (changed = the noted parts joined by ";"), sets
//    xmp:MetadataDate and xmp:ModifyDate to the event's time (every save
//    rewrites the resource, so both dates move), and clears the noted
//    changes.
//  * BranchXMP: derivedDoc becomes a document derived from this one. Its
//    tree is derivedMeta: it receives a deep copy of this document's tree
//    (unless it already is the same tree), with a new DocumentID and
//    InstanceID, the OriginalDocumentID kept (or set to the source's
//    DocumentID, or to the new one, when missing), xmpMM:DerivedFrom naming
//    the source's instanceID/documentID/originalDocumentID, and a "derived"
//    event appended to the copied history. derivedMeta may be null: then
//    derivedDoc is bound to a private tree of its own holding that derived
//    metadata, so its own change tracking and saves still work; no caller
//    object changes. The source document itself is not changed (saving
//    pending changes first is the caller's business). derivedDoc is clean.
//  * HasPartChanged(prevInstanceID, parts): looks at the history events
//    after the newest event whose stEvt:instanceID is prevInstanceID.
//    1 when one of them lists a matching part in stEvt:changed; otherwise
//    -1 when one of them has no stEvt:changed (it may have changed
//    anything), or when the tree's InstanceID is not the instanceID of the
//    last event (a save that wrote no history); otherwise 0. When no event
//    has prevInstanceID: 0 if it is the tree's current InstanceID (nothing
//    was saved since; noted but unsaved changes are not looked at), else -1.
//    An empty prevInstanceID gives -1; a null one kXMPErr_BadParam.
//  * GetPartChangeID(parts, changeID): the stEvt:instanceID of the newest
//    event that changed a matching part; an event without stEvt:changed
//    ("created", or a save by a program that wrote no list) counts as
//    changing every part. false (changeID untouched) when no event
//    qualifies. changeID may be null.
//  * EnsureIDsExist: creates a missing (or empty) DocumentID,
//    OriginalDocumentID (= the DocumentID) and InstanceID; true when it
//    created any. The noted changes are left as they are.
//  * SetAppName: the stEvt:softwareAgent of every later event in the
//    process (guarded by a mutex). CreateID(prefix, id): prefix (null = "")
//    followed by a new random GUID in lower-case 8-4-4-4-12 text; true.
//
// Threads: one document by one thread at a time; SetAppName and CreateID
// from any thread.

#include <vector>

#include "xmptoolkit/TXMPClientGlue.h"
#include "xmptoolkit/TXMPMeta.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/WXMP_DocOps.h"
#include "xmptoolkit/XMP_Const.h"

template <class tStringObj>
class TXMPDocOps {
 public:
  TXMPDocOps() : m_ref(NewRef()) {}
  TXMPDocOps(const TXMPDocOps& other) : m_ref(other.m_ref) { WXMPDocOps_IncrementRefCount_1(m_ref); }
  TXMPDocOps& operator=(const TXMPDocOps& other) {
    if (m_ref != other.m_ref) {
      WXMPDocOps_IncrementRefCount_1(other.m_ref);
      WXMPDocOps_DecrementRefCount_1(m_ref);
      m_ref = other.m_ref;
    }
    return *this;
  }
  ~TXMPDocOps() { WXMPDocOps_DecrementRefCount_1(m_ref); }

  static void SetAppName(XMP_StringPtr appName) {
    xmptk_client::ResultRecord r;
    WXMPDocOps_SetAppName_1(appName, &r);
    r.Check();
  }
  static bool CreateID(XMP_StringPtr prefix, tStringObj* idStr) {
    xmptk_client::ResultRecord r;
    WXMPDocOps_CreateID_1(prefix, idStr, &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
    return r.int32Result != 0;
  }

  void NewXMP(TXMPMeta<tStringObj>* xmpObj, XMP_StringPtr mimeType, XMP_OptionBits options = 0) {
    if (xmpObj == 0) throw XMP_Error(kXMPErr_BadParam, "Null TXMPMeta pointer passed to NewXMP", false);
    xmptk_client::ResultRecord r;
    WXMPDocOps_NewXMP_1(m_ref, xmpObj->GetInternalRef(), mimeType, options, &r);
    r.Check();
  }
  void OpenXMP(TXMPMeta<tStringObj>* xmpObj, XMP_StringPtr mimeType, XMP_StringPtr filePath = 0,
               const XMP_DateTime* fileModTime = 0, XMP_OptionBits options = 0) {
    if (xmpObj == 0) throw XMP_Error(kXMPErr_BadParam, "Null TXMPMeta pointer passed to OpenXMP", false);
    xmptk_client::ResultRecord r;
    WXMPDocOps_OpenXMP_1(m_ref, xmpObj->GetInternalRef(), mimeType, filePath, fileModTime, options, &r);
    r.Check();
  }
  void BranchXMP(TXMPDocOps* derivedDoc, TXMPMeta<tStringObj>* derivedMeta, XMP_StringPtr mimeType,
                 XMP_OptionBits options = 0) const {
    if (derivedDoc == 0) throw XMP_Error(kXMPErr_BadParam, "Null derived TXMPDocOps pointer passed to BranchXMP", false);
    xmptk_client::ResultRecord r;
    WXMPDocOps_BranchXMP_1(m_ref, derivedDoc->m_ref, derivedMeta ? derivedMeta->GetInternalRef() : 0, mimeType,
                           options, &r);
    r.Check();
  }
  void PrepareForSave(XMP_StringPtr mimeType, XMP_StringPtr filePath = 0, const XMP_DateTime* fileModTime = 0,
                      XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPDocOps_PrepareForSave_1(m_ref, mimeType, filePath, fileModTime, options, &r);
    r.Check();
  }
  void NoteChange(XMP_StringPtr* partNames, XMP_Index partCount) {
    xmptk_client::ResultRecord r;
    WXMPDocOps_NoteChange_1(m_ref, partNames, partCount, &r);
    r.Check();
  }
  XMP_TriState HasPartChanged(XMP_StringPtr prevInstanceID, XMP_StringPtr* partNames, XMP_Index partCount) const {
    xmptk_client::ResultRecord r;
    WXMPDocOps_HasPartChanged_1(m_ref, prevInstanceID, partNames, partCount, &r);
    r.Check();
    return static_cast<XMP_TriState>(static_cast<XMP_Int32>(r.int32Result));
  }
  bool GetPartChangeID(XMP_StringPtr* partNames, XMP_Index partCount, tStringObj* changeID) const {
    xmptk_client::ResultRecord r;
    WXMPDocOps_GetPartChangeID_1(m_ref, partNames, partCount, changeID, &xmptk_client::SetClientString<tStringObj>,
                                 &r);
    r.Check();
    return r.int32Result != 0;
  }
  bool EnsureIDsExist(XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPDocOps_EnsureIDsExist_1(m_ref, options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  bool IsDirty(XMP_Index* reasonCount = 0, XMP_StringPtr** dirtyReasons = 0) const {
    xmptk_client::ResultRecord r;
    WXMPDocOps_IsDirty_1(m_ref, reasonCount, dirtyReasons, &r);
    r.Check();
    return r.int32Result != 0;
  }

  XMPDocOpsRef GetInternalRef() const { return m_ref; }

 private:
  static XMPDocOpsRef NewRef() {
    xmptk_client::ResultRecord r;
    WXMPDocOps_CTor_1(&r);
    r.Check();
    return static_cast<XMPDocOpsRef>(r.ptrResult);
  }

  XMPDocOpsRef m_ref;
};

#endif
