// The nested ingredient walk: which documents nested in an added ingredient
// come into the pantry when the ingredient is added with `nested`.
//
// Each ingredient record inside the added document is placed on this
// document's time line through the chain of placements above it; a record
// whose placed stretch misses its holder's stretch or the used window is
// dropped with everything below it. A kept record is filed under its
// instance ID (from the added document's pantry) and its own ingredients are
// walked in turn. The ingredient graph (core/IngredientGraph.h) gives the
// order, the cycle guard and the visit budget; a document already on the
// current path is filed and keyed as usual but not descended into again.

#include <qelchrono/Placement.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/IngredientGraph.h"

namespace qelchrono {

namespace {

// Where the records of one ingredient list lie on this document's time
// line, and the part of it still in use.
struct NestedPlacement {
  Placement onTop;
  TickSpan clip;
};

// The used part: the window in order, a tick long when empty; open to the
// end of time when its start or length is unspecified.
TickSpan ClipSpan(const TickRange& clip) {
  if (clip.start == kTickUnspecified || clip.IsOpenEnded()) {
    return TickSpan{clip.start, kTickUnspecified};
  }
  return TickSpan::Between(clip.start, ticks::SaturatingAdd(clip.start, clip.duration));
}

}  // namespace

void XMPDocOpsTemporal::WalkNestedIngredients(const SXMPMeta& ingredient, const std::string& ingredientID,
                                              const Placement& placement, const TickRange& clip) {
  core::IngredientGraph graph(ingredient, "Composition too large: too many nested ingredient visits");
  const auto visit = [this, &graph, &ingredient](const core::IngredientRecord& record,
                                                 const NestedPlacement& holder)
      -> std::optional<core::Descent<NestedPlacement>> {
    const Placement inHolder =
        Placement::FromParts(ParsePartTimes(graph.RecordField(record.path, core::kFromPart)),
                             ParsePartTimes(graph.RecordField(record.path, core::kToPart)),
                             graph.RecordField(record.path, core::kPartMapping) == core::kMappingLinearReversed);
    const Placement onTop = holder.onTop.AppliedTo(inHolder);
    const TickSpan span = TickSpan::Between(onTop.To().start, onTop.MappedEnd());
    const TickSpan holderSpan = TickSpan::Between(holder.onTop.To().start, holder.onTop.MappedEnd());
    if (!span.Overlaps(holderSpan) || !span.Overlaps(holder.clip)) {
      return std::nullopt;
    }

    // The used stretch mapped back into the record's own time names the
    // visit: a stretch walked once is not walked again until a removal.
    std::string instanceID = graph.RecordField(record.path, core::kIngredientInstanceID);
    const std::int64_t sourceStart = onTop.SourceTimeOf(std::max(span.lo, holder.clip.lo));
    const std::int64_t sourceEnd = onTop.SourceTimeOf(std::min(span.hi, holder.clip.hi));
    std::string visitKey;
    CreatePartString(&visitKey, onTop.From().start, 0, 0, ticks::SaturatingSubtract(sourceEnd, sourceStart), 0, 0,
                     kTimeUnspecified, instanceID.c_str());
    if (!m_visitedIngredientParts.insert(std::move(visitKey)).second) {
      return std::nullopt;
    }

    // A record without a pantry item of its ID ends its branch silently.
    const std::string* pantryItemPath = graph.FindPantryItem(instanceID);
    if (pantryItemPath == nullptr) {
      return std::nullopt;
    }
    if (m_pantry.find(instanceID) == m_pantry.end()) {
      SXMPMeta document;
      ExtractXMPMetaFromPantry(&document, ingredient, pantryItemPath->c_str());
      CollectPantryEntries(document);
    }
    if (graph.IsOnPath(instanceID) || graph.IngredientCount(pantryItemPath) == 0) {
      return std::nullopt;
    }
    graph.ChargeVisit();
    const std::int64_t clipStart = std::max(holder.clip.lo, span.lo);
    const TickRange below{clipStart, ticks::SaturatingSubtract(std::min(holder.clip.hi, span.hi), clipStart)};
    return core::Descent<NestedPlacement>{std::move(instanceID), pantryItemPath,
                                          NestedPlacement{onTop, ClipSpan(below)}};
  };
  graph.Walk(ingredientID, NestedPlacement{placement, ClipSpan(clip)}, visit);
}

}  // namespace qelchrono
