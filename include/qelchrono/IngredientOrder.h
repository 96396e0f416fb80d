#ifndef QELCHRONO_INGREDIENTORDER_H
#define QELCHRONO_INGREDIENTORDER_H

// The order people see a document's ingredients in: where each is placed
// on the document's time line. The ingredient list itself stays in key
// order (instance ID, then the to part's text, byte by byte), the order in
// which the XMP array is written; an order of adding is not kept in the XMP
// at all. Listings (`ingredient list`, its --format json, Python's
// Document.ingredients) show this order and count from it
// (`ingredient remove INDEX`, Document.remove_ingredient).

#include <vector>

#include <qelchrono/Export.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {

// Every record of the document's ingredient list, by the start of its to
// part (ticks), then its duration (an open one last), then in key order.
// Reads the list (and the pantry) as every ingredient operation does.
QELCHRONO_API std::vector<XMPDocOpsTemporal::IngredientListIterator> IngredientsInPlacementOrder(
    XMPDocOpsTemporal& document);

}  // namespace qelchrono

#endif
