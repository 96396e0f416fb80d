#ifndef QELCHRONO_COLLECTOR_DOCUMENTVISIT_H
#define QELCHRONO_COLLECTOR_DOCUMENTVISIT_H

// One document being collected: the top document, or a nested one reached
// through an ingredient. The ingredient graph's walk carries one per
// document on the current path.

#include <qelchrono/Placement.h>
#include <qelchrono/TickRange.h>

#include <cstdint>
#include <string>

namespace qelchrono {
namespace collector {

struct DocumentVisit {
  // Where the document's own time lies on the top time line: the used
  // stretch of its own time is placement.From().
  Placement placement;
  // The part of the top time line still being collected.
  TickSpan window;
  unsigned char options = 0;
  std::int64_t depth = 0;
  // Null for the top document; for a nested one the path of its item in
  // the top document's pantry, under which all its properties lie.
  const std::string* pantryItemPath = nullptr;
  std::string instanceID;
  // Names the visit for kCollectDAGOpt; empty for the top document.
  std::string qualifier;

  // Filled when the visit is entered: the end of the used stretch on the
  // top time line and the stretch in order with the one-tick rule.
  std::int64_t dstEnd = kTickUnspecified;
  TickSpan ownRange;

  bool IsTop() const { return depth == 0; }
  std::int64_t DstStart() const { return placement.To().start; }
  std::int64_t DstDuration() const { return ticks::SaturatingSubtract(dstEnd, DstStart()); }
};

}  // namespace collector
}  // namespace qelchrono

#endif
