#ifndef QELCHRONO_XMP_MARKERBULK_H
#define QELCHRONO_XMP_MARKERBULK_H

// Whole marker arrays in and out of a metadata object in one call each,
// through the toolkit's bulk marker calls. Used by the track reader and
// writer and by the collector.
//
//   std::vector<DMO_MarkerInfo> markers;
//   if (ReadMarkerInfos(xmp, kXMP_NS_DM, "xmpDM:Tracks[1]/xmpDM:markers", &markers)) {
//     for (const DMO_MarkerInfo& m : markers) use(MarkerTextView(m.name), ...);
//   }
//   ... edit the records, point texts at strings of your own (SetMarkerText) ...
//   WriteMarkerInfos(&xmp, kXMP_NS_DM, "xmpDM:Tracks[1]/xmpDM:markers", markers);
//
// The markers path may lie under any schema, e.g. schema xmpMM and path
// "xmpMM:Pantry[3]/xmpDM:Tracks[1]/xmpDM:markers".
//
// Texts read point into xmp's own storage (no copies): they stay valid until
// xmp next changes, so read, use or copy, then write. Writing records whose
// texts still point into the array being replaced is fine: the toolkit
// copies every text before it changes the tree.
//
// Keep each record's extension with it: a record read from a file and
// written back (in any order, to any path) keeps the marker's foreign fields
// and qualifiers. An extension that did not come from a read (a caller's own
// shared_ptr) is ignored by the write.
//
// Exported from the library only so that tests and benchmarks can call
// these; they are not part of the public headers.

#include <cstddef>
#include <functional>
#include <vector>

#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// Replaces *out by the markers of the array at schemaNS/markersPath. false
// (and *out empty) when the property does not exist or is no array.
// Throws XMP_Error 4 "Null output DMO_MarkerInfo pointer" for a null out,
// kXMPErr_NoMemory when the records cannot be allocated, and the toolkit's
// errors (a bad path: 101/102).
QELCHRONO_API bool ReadMarkerInfos(const SXMPMeta& xmp, const char* schemaNS, const char* markersPath,
                                   std::vector<DMO_MarkerInfo>* out);

// ReadMarkerInfos for the items from index `first` (counting from 0) on, at
// most maxCount of them, so that a caller can use a long array a part at a
// time while its texts are still in cache. *out is empty when the array has
// no more than `first` items.
QELCHRONO_API bool ReadMarkerInfoRange(const SXMPMeta& xmp, const char* schemaNS, const char* markersPath,
                                       std::size_t first, std::size_t maxCount, std::vector<DMO_MarkerInfo>* out);

// Replaces the property at schemaNS/markersPath by an rdf:Seq of the
// markers of in, in order (parents created as needed). An empty in writes
// nothing. Sets every record's extensionPtr from its extension. Throws
// XMP_Error 4 "Null output SXMPMeta pointer" for a null xmp; 205 for a text
// with an embedded NUL or invalid UTF-8 and 5 for another control character
// (xmp unchanged then); the toolkit's errors for a bad path.
QELCHRONO_API void WriteMarkerInfos(SXMPMeta* xmp, const char* schemaNS, const char* markersPath,
                                    std::vector<DMO_MarkerInfo>& in);

// Makes *records hold the records of the markers from number `first`
// (counting from 0) on: at least one, at most those left.
using MarkerInfoFill = std::function<void(std::size_t first, std::vector<DMO_MarkerInfo>* records)>;

// WriteMarkerInfos for `count` markers whose records `fill` gives a part at
// a time, so that one small set of records serves a long array: the same
// markers, errors (a record's number in a message counts over all parts)
// and xmp unchanged on any failure. An exception thrown by fill stops the
// write and reaches the caller as it was thrown.
QELCHRONO_API void WriteMarkerInfoStream(SXMPMeta* xmp, const char* schemaNS, const char* markersPath,
                                         std::size_t count, const MarkerInfoFill& fill);

}  // namespace qelchrono

#endif
