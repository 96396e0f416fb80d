#ifndef QELCHRONO_COMPOSITIONLIMITS_H
#define QELCHRONO_COMPOSITIONLIMITS_H

// The one visit budget of every walk over a composition's ingredients (the
// collector, the nested walk of an add): at most kNestedVisitBase nested
// documents plus kNestedVisitsPerPantryItem for each pantry item are
// entered. A tree of ingredients, or a chain of any length, stays far below
// it; a pantry whose documents list the same ingredients over and over (a
// diamond) has exponentially many paths and raises XMP_Error
// kXMPErr_BadXMP (203) "Composition too large: ..." instead.

#include <cstdint>

namespace qelchrono {

constexpr std::uint64_t kNestedVisitBase = 100000;
constexpr std::uint64_t kNestedVisitsPerPantryItem = 4;

}  // namespace qelchrono

#endif
