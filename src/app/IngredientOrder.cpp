/*
 * Lists a document's ingredients by where they are placed in it. The start and duration of each
 * target part are parsed once, before sorting, and the result holds iterators into the document's
 * list, so it must not outlive that list.
 */
#include <qelchrono/IngredientOrder.h>

#include <algorithm>
#include <tuple>

#include <qelchrono/TickRange.h>

namespace qelchrono {

std::vector<XMPDocOpsTemporal::IngredientListIterator> IngredientsInPlacementOrder(XMPDocOpsTemporal& document) {
  struct Placed {
    TickRange to;
    XMPDocOpsTemporal::IngredientListIterator record;
  };
  std::vector<Placed> placed;
  for (auto it = document.IngredientListIteratorBegin(); it != document.IngredientListIteratorEnd(); ++it)
    placed.push_back({ParsePartTimes(it->second.m_toPart), it});
  // Stable: equal placements keep the list's (key) order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    // Start decides first, then duration: (0, 50) comes before (0, 80), and both before (10, 5).
    return std::make_tuple(a.to.start, a.to.duration) < std::make_tuple(b.to.start, b.to.duration);
  });
  std::vector<XMPDocOpsTemporal::IngredientListIterator> order;
  order.reserve(placed.size());
  for (const Placed& p : placed) order.push_back(p.record);
  return order;
}

}  // namespace qelchrono
