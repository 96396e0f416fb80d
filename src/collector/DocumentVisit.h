#ifndef QELCHRONO_COLLECTOR_DOCUMENTVISIT_H
#define QELCHRONO_COLLECTOR_DOCUMENTVISIT_H

// One document being collected: the top document, or a nested one reached
// through an ingredient. The walk keeps these on an explicit stack (one per
// document on the current path), so chains of any depth need no recursion.

#include <cstdint>
#include <string>

#include <xmptoolkit/XMP_Const.h>

#include "collector/TimeMapping.h"

namespace qelchrono {
namespace collector {

struct DocumentVisit {
  // Where the document's own time lies on the top time line.
  DocumentMapping mapping;
  // The part of the top time line still being collected.
  TickWindow window;
  unsigned char options = 0;
  std::int64_t depth = 0;
  // Empty for the top document; for a nested one the XMP path of its entry
  // in the top document's pantry, under which all its properties lie.
  std::string pantryPath;
  std::string instanceID;
  // Names the visit for kCollectDAGOpt; empty for the top document.
  std::string qualifier;

  // Filled when the visit is entered: the used stretch on the top time line
  // and its ordered form with the one-tick rule.
  std::int64_t dstEnd = kUnspecified;
  TickSpan ownRange;

  // The ingredients still to walk: items nextIngredient ... ingredientCount
  // of the array at ingredientsPath (xmpMM).
  std::string ingredientsPath;
  XMP_Index ingredientCount = 0;
  XMP_Index nextIngredient = 1;

  bool IsTop() const { return depth == 0; }
  std::int64_t DstDuration() const { return ticks::SaturatingSubtract(dstEnd, mapping.dstStart); }
};

}  // namespace collector
}  // namespace qelchrono

#endif
