#ifndef XMPTOOLKIT_TXMPUTILS_H
#define XMPTOOLKIT_TXMPUTILS_H

// TXMPUtils: static helpers over TXMPMeta - path composition, subtree copies
// and metadata templates.

#include "xmptoolkit/TXMPClientGlue.h"
#include "xmptoolkit/TXMPMeta.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/WXMP_Markers.h"
#include "xmptoolkit/XMP_Const.h"

template <class tStringObj>
class TXMPUtils {
 public:
  // arrayName + "[index]" (index counts from 1; kXMP_ArrayLastItem gives
  // "[last()]"); index 0 or below -1 raises kXMPErr_BadParam. The result is
  // usable as a property, struct or array name in schemaNS.
  static void ComposeArrayItemPath(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                                   tStringObj* fullPath) {
    xmptk_client::ResultRecord r;
    WXMPUtils_ComposeArrayItemPath_1(schemaNS, arrayName, itemIndex, fullPath,
                                     &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
  }
  // structName + "/" + prefix-of(fieldNS) + ":" + fieldName.
  static void ComposeStructFieldPath(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                     XMP_StringPtr fieldName, tStringObj* fullPath) {
    xmptk_client::ResultRecord r;
    WXMPUtils_ComposeStructFieldPath_1(schemaNS, structName, fieldNS, fieldName, fullPath,
                                       &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
  }
  // propName + "/?" + prefix-of(qualNS) + ":" + qualName.
  static void ComposeQualifierPath(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS,
                                   XMP_StringPtr qualName, tStringObj* fullPath) {
    xmptk_client::ResultRecord r;
    WXMPUtils_ComposeQualifierPath_1(schemaNS, propName, qualNS, qualName, fullPath,
                                     &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
  }

  // Copies a subtree of source into *dest (source and dest may be the same
  // object; the copy is taken before anything is written).
  //
  //  * sourceNS/sourceRoot name one property (any path). "*" for both means
  //    the whole top level of source: every top-level property of every
  //    schema.
  //  * destNS/destRoot name where the copy goes; null or "" for both means
  //    "the same namespace and path as the source". "*" for both means the
  //    top level of dest.
  //  * property -> property: dest becomes a copy of the source node (value,
  //    children, qualifiers, option bits), replacing what was there.
  //  * whole top level -> property: dest becomes a struct (created, with
  //    parents, as needed) and every top-level source property becomes a
  //    field of it, replacing a field of the same name.
  //  * struct -> top level: every field of the source struct becomes a
  //    top-level property of dest, replacing one of the same name. The source
  //    must be a struct (kXMPErr_BadXPath otherwise).
  //  * top level -> top level: every top-level property is copied across.
  //  * options kXMP_DeleteExisting (0x20000000): the destination node is
  //    emptied first (for the top level: every property of dest is removed).
  // A missing source raises kXMPErr_BadXPath; a null dest raises
  // kXMPErr_BadParam "Null output SXMPMeta pointer".
  static void DuplicateSubtree(const TXMPMeta<tStringObj>& source, TXMPMeta<tStringObj>* dest,
                               XMP_StringPtr sourceNS, XMP_StringPtr sourceRoot, XMP_StringPtr destNS = 0,
                               XMP_StringPtr destRoot = 0, XMP_OptionBits options = 0) {
    if (dest == 0) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
    xmptk_client::ResultRecord r;
    WXMPUtils_DuplicateSubtree_1(source.GetInternalRef(), dest->GetInternalRef(), sourceNS, sourceRoot, destNS,
                                 destRoot, options, &r);
    r.Check();
  }

  // Applies a metadata template to *working. Top-level properties are
  // compared by namespace and name, structs field by field, arrays whole.
  //  * kXMPTemplate_ClearUnnamedProperties (0x02): working properties the
  //    template lacks are deleted (internal ones only with 0x20).
  //  * kXMPTemplate_ReplaceExistingProperties (0x10): properties present in
  //    both take the template's value (structs merge per field).
  //  * kXMPTemplate_ReplaceWithDeleteEmpty (0x80): as 0x10, and a template
  //    property with an empty value (or an empty struct/array) deletes the
  //    working property instead.
  //  * kXMPTemplate_AddNewProperties (0x40): template properties the working
  //    object lacks are copied in (struct fields likewise).
  //  * kXMPTemplate_IncludeInternalProperties (0x20): the above also apply to
  //    internal properties (xmpMM:InstanceID, DocumentID, OriginalDocumentID,
  //    History, DerivedFrom, Ingredients, Pantry, xmp:MetadataDate and
  //    xmp:ModifyDate); without it those are left alone.
  // A null working object raises kXMPErr_BadParam "Null working SXMPMeta pointer".
  static void ApplyTemplate(TXMPMeta<tStringObj>* workingXMP, const TXMPMeta<tStringObj>& templateXMP,
                            XMP_OptionBits actions) {
    if (workingXMP == 0) throw XMP_Error(kXMPErr_BadParam, "Null working SXMPMeta pointer", false);
    xmptk_client::ResultRecord r;
    WXMPUtils_ApplyTemplate_1(workingXMP->GetInternalRef(), templateXMP.GetInternalRef(), actions, &r);
    r.Check();
  }

  // ---- bulk marker read and write (record layout in XMP_MarkerRecord.h)
  //
  // ReadMarkers reads the markers array at schemaNS/markersPath (any path,
  // e.g. "xmpDM:Tracks[2]/xmpDM:markers") into client records: one resize
  // of the client vector, then per xmpDM Marker struct its startTime,
  // duration, comment, name, location, target, type, cuePointType, speaker,
  // probability and guid texts, and its cuePointParams (key/value structs)
  // through resizeCues. Text pointers point into the tree itself and stay
  // valid until the tree next changes. Everything else a marker holds (other
  // fields, qualifiers, a field or cue item of an unexpected form, an empty
  // named field, a non-Seq cue array) goes into an extension object of the
  // toolkit (pointer and release function in the record); markers without
  // such data get none. Returns false, with no records, when the property is
  // absent or no array. recordSize must be kXMP_MarkerRecordSize
  // (kXMPErr_BadParam otherwise); a resizer returning null raises
  // kXMPErr_NoMemory, and the extensions of that call are released again.
  static bool ReadMarkers(const TXMPMeta<tStringObj>& xmp, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                          void* clientVector, XMP_Uns32 recordSize, XMP_MarkerRecordsResizeProc resizeRecords,
                          XMP_MarkerCuesResizeProc resizeCues) {
    xmptk_client::ResultRecord r;
    WXMPUtils_ReadMarkers_1(xmp.GetInternalRef(), schemaNS, markersPath, clientVector, recordSize, resizeRecords,
                            resizeCues, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // ReadMarkerRange is ReadMarkers for the markers from index `first`
  // (counting from 0) on, at most maxCount of them: a caller reading a long
  // array a part at a time uses each part while its texts are still in
  // cache. No records (and true) when the array has no more than `first`
  // items.
  static bool ReadMarkerRange(const TXMPMeta<tStringObj>& xmp, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                              XMP_Uns32 first, XMP_Uns32 maxCount, void* clientVector, XMP_Uns32 recordSize,
                              XMP_MarkerRecordsResizeProc resizeRecords, XMP_MarkerCuesResizeProc resizeCues) {
    xmptk_client::ResultRecord r;
    WXMPUtils_ReadMarkerRange_1(xmp.GetInternalRef(), schemaNS, markersPath, first, maxCount, clientVector, recordSize,
                                resizeRecords, resizeCues, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // WriteMarkerStream is WriteMarkers for `count` records that the client
  // gives a part at a time through `fill` (called with `client`), so that
  // it can reuse one small set of records: the same items, checks, errors
  // (a record's number in a message counts over the whole stream) and the
  // tree unchanged on any failure. A fill that returns null stops the write
  // with kXMPErr_UserAbort, the tree unchanged.
  static void WriteMarkerStream(TXMPMeta<tStringObj>* xmp, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                XMP_Uns32 count, XMP_MarkerRecordsFillProc fill, void* client, XMP_Uns32 recordSize,
                                XMP_MarkerCuesGetProc getCues) {
    if (xmp == 0) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
    xmptk_client::ResultRecord r;
    WXMPUtils_WriteMarkerStream_1(xmp->GetInternalRef(), schemaNS, markersPath, count, fill, client, recordSize,
                                  getCues, &r);
    r.Check();
  }

  // WriteMarkers replaces the property at schemaNS/markersPath (parents are
  // created as needed; its own qualifiers stay) by an rdf:Seq of marker
  // structs in record order, each holding only the present texts, and an
  // rdf:Seq of xmpDM:key/xmpDM:value structs for cuePointParams when
  // getCues gives at least one entry. A live toolkit extension in a record
  // puts back what the read took into it, in its original place; fields the
  // record holds win over it. Foreign or released extension pointers are
  // ignored. count 0 writes nothing. Every text is checked before the tree
  // is touched: an embedded NUL or invalid UTF-8 raises kXMPErr_BadUnicode
  // (205), another C0 control character kXMPErr_BadValue, and the tree stays
  // unchanged. recordSize must be kXMP_MarkerRecordSize; a null xmp raises
  // kXMPErr_BadParam "Null output SXMPMeta pointer".
  static void WriteMarkers(TXMPMeta<tStringObj>* xmp, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                           XMP_Uns32 count, const void* firstRecord, XMP_Uns32 recordSize,
                           XMP_MarkerCuesGetProc getCues) {
    if (xmp == 0) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
    xmptk_client::ResultRecord r;
    WXMPUtils_WriteMarkers_1(xmp->GetInternalRef(), schemaNS, markersPath, count, firstRecord, recordSize, getCues,
                             &r);
    r.Check();
  }
};

#endif
