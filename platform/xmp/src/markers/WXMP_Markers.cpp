// The C boundary of the bulk marker calls.

#include "xmptoolkit/WXMP_Markers.h"

#include <utility>

#include "core/ResultGuard.h"
#include "core/XMPMetaImpl.h"
#include "core/XPath.h"
#include "markers/MarkerBulk.h"

namespace {

// Records are stepped through with a stride of kXMP_MarkerRecordSize and read at fixed offsets, so
// a caller built with another record layout has to be refused before any record is touched.
void CheckRecordSize(XMP_Uns32 recordSize) {
  if (recordSize != kXMP_MarkerRecordSize) {
    throw XMP_Error(kXMPErr_BadParam, ("Marker record size must be " + std::to_string(kXMP_MarkerRecordSize) +
                                       ", not " + std::to_string(recordSize))
                                          .c_str());
  }
}

// Reads items [first, first + maxCount) of the markers array; false when
// there is no such array.
bool ReadRange(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath, size_t first, size_t maxCount,
               void* clientVector, XMP_Uns32 recordSize, XMP_MarkerRecordsResizeProc resizeRecords,
               XMP_MarkerCuesResizeProc resizeCues) {
  xmptk::XMPMetaImpl* meta = xmptk::MetaFromRef(xmpRef);
  CheckRecordSize(recordSize);
  // Checked before the lookup, so a null callback is an error even when the array turns out to be
  // absent.
  if (resizeRecords == nullptr || resizeCues == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, "Null marker record or cue point resize callback");
  }
  const xmptk::ParsedPath path = xmptk::ParsePath(schemaNS, markersPath);
  const xmptk::Node* markers = xmptk::FindNode(*meta, path);
  // A missing property and one that is not an array both end here, before either callback is
  // handed on.
  if (markers == nullptr || !markers->IsArray()) return false;
  xmptk::ReadMarkerArray(*markers, meta->pins, first, maxCount, clientVector, resizeRecords, resizeCues);
  return true;
}

// Puts the built items in place of the property at the path. The items are
// complete before the tree changes: record texts may point into the very
// array being replaced.
void ReplaceMarkers(xmptk::XMPMetaImpl* meta, const xmptk::ParsedPath& path, xmptk::NodeChildren&& items) {
  const XMP_OptionBits seq = kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered;
  // Creates the property when it is absent. Since the items already exist, a record that was
  // refused while they were built leaves no empty array behind.
  xmptk::Node* markers = xmptk::FindOrCreateNode(*meta, path, seq);
  // The reset has to come before the assignment, or it would act on the new items.
  markers->ResetContent(seq);
  markers->children = std::move(items);
}

}  // namespace

// Reads the whole array as the range that starts at 0, with the largest size_t as its count, which
// means no limit.
void WXMPUtils_ReadMarkers_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                             void* clientVector, XMP_Uns32 recordSize, XMP_MarkerRecordsResizeProc resizeRecords,
                             XMP_MarkerCuesResizeProc resizeCues, WXMP_Result* wResult) {
  XMPTK_ENTER
  const bool found = ReadRange(xmpRef, schemaNS, markersPath, 0, static_cast<size_t>(-1), clientVector, recordSize,
                               resizeRecords, resizeCues);
  // An empty array still gives 1; 0 means there was no array at the path.
  wResult->int32Result = found ? 1 : 0;
  XMPTK_EXIT;
}

// Reads a window of the array: first 200 with maxCount 100 asks for items 200 to 299.
void WXMPUtils_ReadMarkerRange_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                 XMP_Uns32 first, XMP_Uns32 maxCount, void* clientVector, XMP_Uns32 recordSize,
                                 XMP_MarkerRecordsResizeProc resizeRecords, XMP_MarkerCuesResizeProc resizeCues,
                                 WXMP_Result* wResult) {
  XMPTK_ENTER
  const bool found = ReadRange(xmpRef, schemaNS, markersPath, first, maxCount, clientVector, recordSize,
                               resizeRecords, resizeCues);
  wResult->int32Result = found ? 1 : 0;
  XMPTK_EXIT;
}

// Pulls the records in batches, turning each into nodes before asking for the next, and replaces
// the array once after the last. With count 250 and batches of 100, fill is called with 0, 100 and
// 200. Texts are copied into the nodes, so the client may reuse its record buffer between calls.
void WXMPUtils_WriteMarkerStream_1(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr markersPath,
                                   XMP_Uns32 count, XMP_MarkerRecordsFillProc fill, void* client,
                                   XMP_Uns32 recordSize, XMP_MarkerCuesGetProc getCues, WXMP_Result* wResult) {
  XMPTK_ENTER
  if (xmpRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer");
  xmptk::XMPMetaImpl* meta = xmptk::MetaFromRef(xmpRef);
  CheckRecordSize(recordSize);
  // A count of 0 changes nothing: existing markers stay, and neither the callbacks nor the path
  // are checked.
  if (count != 0) {
    if (fill == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null marker record fill callback");
    if (getCues == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null cue point getter callback");
    // A bad path fails before the client fills anything.
    const xmptk::ParsedPath path = xmptk::ParsePath(schemaNS, markersPath);
    xmptk::NodeChildren items;
    // Room for the full count up front, so later batches do not move the items already built.
    items.reserve(count);
    for (XMP_Uns32 done = 0; done < count;) {
      // Starts at 0 so that a callback that never sets it is caught below.
      XMP_Uns32 filled = 0;
      const void* records = fill(client, done, &filled);
      if (records == nullptr) throw XMP_Error(kXMPErr_UserAbort, "Marker record fill stopped by the client");
      // An empty batch would loop forever. Comparing with count - done cannot wrap, because done
      // is below count here: with count 10 and done 8, at most 2 are accepted.
      if (filled == 0 || filled > count - done) {
        throw XMP_Error(kXMPErr_BadParam, "Marker record fill gave no records or too many");
      }
      // Passing done as the first number makes error messages count over the whole stream: the
      // third record of a batch starting at 100 is reported as 102.
      xmptk::AppendMarkerItems(&items, filled, static_cast<const unsigned char*>(records), getCues, done,
                               &meta->pins);
      done += filled;
    }
    ReplaceMarkers(meta, path, std::move(items));
  }
  XMPTK_EXIT;
}

// Takes all records from one contiguous block, numbered from 0 in error messages.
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
    // A bad path fails before the records are looked at.
    const xmptk::ParsedPath path = xmptk::ParsePath(schemaNS, markersPath);
    // The argument is evaluated before ReplaceMarkers is entered, so the old array is still in
    // place while the records are read, and stays if one of them is refused.
    ReplaceMarkers(meta, path,
                   xmptk::BuildMarkerItems(count, static_cast<const unsigned char*>(firstRecord), getCues, &meta->pins));
  }
  XMPTK_EXIT;
}
