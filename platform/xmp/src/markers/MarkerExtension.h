#ifndef XMPTOOLKIT_MARKERS_MARKEREXTENSION_H
#define XMPTOOLKIT_MARKERS_MARKEREXTENSION_H

// What a marker read from a file holds beyond the named fields of a marker
// record, kept so that a bulk write puts it back where it was.
//
// The marker's fields are kept in their original order as slots. A slot is
// either a placeholder for a named field the record carries (the node keeps
// its name, form bits and qualifiers, not its value), or a whole copy of a
// node the record cannot carry (a foreign field, an empty or non-simple
// named field, a second field of the same name). The cuePointParams
// placeholder keeps the array's form and qualifiers in its node and the
// per-item leftovers in cueItems.
//
// Extension objects are handed to clients as void*; a registry of the live
// ones lets a write tell them from any other pointer.

#include <memory>
#include <vector>

#include "core/Namespaces.h"
#include "core/XMPNode.h"

namespace xmptk {

struct MarkerFieldSlot {
  bool placeholder = false;
  Node node;
};

struct CueItemShadow {
  bool whole = false;  // the item is no struct and is kept whole in item
  Node item;           // otherwise: the item's form bits and qualifiers only
  std::vector<MarkerFieldSlot> fields;
};

struct MarkerExtension {
  // What keeps the names of the copied nodes alive once the tree they were
  // read from is gone: that tree's pins, shared by the extensions of a read.
  std::shared_ptr<const NamespacePins> pins;
  bool wholeItem = false;  // the marker is no struct and is kept whole in item
  Node item;               // otherwise: the marker's form bits and qualifiers only
  std::vector<MarkerFieldSlot> fields;
  std::vector<CueItemShadow> cueItems;
};

// Registers extensions made by one read (all or none) and hands out the
// release function clients call once per extension.
void RegisterMarkerExtensions(const std::vector<MarkerExtension*>& extensions);
void ReleaseMarkerExtension(void* extension);

// For each pointer, the live extension it is, or null for a foreign,
// released or null pointer. One lock for the whole batch.
std::vector<const MarkerExtension*> LookUpMarkerExtensions(const std::vector<const void*>& pointers);

}  // namespace xmptk

#endif
