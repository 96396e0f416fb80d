#ifndef XMPTOOLKIT_MARKERS_MARKERBULK_H
#define XMPTOOLKIT_MARKERS_MARKERBULK_H

// The bulk marker read and write over the node model; the client-side
// description is with TXMPUtils::ReadMarkers / WriteMarkers.

#include "core/XMPNode.h"
#include "xmptoolkit/XMP_MarkerRecord.h"

namespace xmptk {

// The list a node keeps its children in, which the built items become.
using NodeChildren = decltype(Node::children);

// Fills client records from the items of a markers array node: those from
// index `first` on, at most maxCount of them. treePins are the pins of the
// tree the node is in; the extensions made hold them.
void ReadMarkerArray(const Node& markers, const NamespacePins& treePins, size_t first, size_t maxCount,
                     void* clientVector, XMP_MarkerRecordsResizeProc resizeRecords,
                     XMP_MarkerCuesResizeProc resizeCues);

// Builds the items of the markers array the records describe, checking
// every text as it is copied (XMP_Error 205 / 5 on a bad one). Changes no
// node, so record texts may point into the tree the items will replace; the
// pins the records' extensions hold are adopted by treePins, the pins of the
// tree the items go into, so that the names those carry outlive the
// extensions and the tree they were read from.
NodeChildren BuildMarkerItems(XMP_Uns32 count, const unsigned char* firstRecord, XMP_MarkerCuesGetProc getCues,
                              NamespacePins* treePins);

// The same for records that come a part at a time: appends the items of
// `count` records to *items, numbering the records from firstNumber in
// messages.
void AppendMarkerItems(NodeChildren* items, XMP_Uns32 count, const unsigned char* firstRecord,
                       XMP_MarkerCuesGetProc getCues, size_t firstNumber, NamespacePins* treePins);

}  // namespace xmptk

#endif
