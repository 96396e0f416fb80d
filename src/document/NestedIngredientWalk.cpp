// The nested ingredient walk: which documents nested in an added ingredient
// come into the pantry when the ingredient is added with `nested`.
//
// Each item of an ingredient list inside the added document is mapped onto
// this document's time line through the chain of parts above it; an item
// whose mapped stretch misses its parent's stretch or the used window is
// dropped with everything below it. A kept item is filed under its instance
// ID (from the added document's pantry) and its own ingredients are walked
// in turn, depth first, in array order.
//
// The walk keeps its own stack of frames instead of recursing, so a chain of
// any depth in a hostile file cannot exhaust the call stack; the order of
// visits is that of the plain recursive walk. A document already on the
// current path (the added document itself, or an ancestor of the item) is
// filed and keyed as usual but not descended into again, so a chain that
// leads back to itself ends. All time arithmetic saturates.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/IngredientFields.h"
#include "document/NestedIngredientMath.h"

namespace qelchrono {

namespace {

using ingredients::kUnspecified;
using walkmath::Divide;
using walkmath::Negate;
using walkmath::Ratio;
using walkmath::SaturatingAdd;
using walkmath::SaturatingSubtract;
using walkmath::Scale;

// Where the items of one ingredient list sit on the time line: Pt, Pf, Pd
// (the parent's mapped start, its own start and duration), the scale from its
// time to the top time line, and the window still in use.
struct Placement {
  std::int64_t parentTo;
  std::int64_t parentFrom;
  std::int64_t parentDuration;
  double scale;
  std::int64_t clipStart;
  std::int64_t clipDuration;
};

// One ingredient list being walked: its array path inside the added
// document, how many items it has, the next one to visit, and the instance
// ID of the document that holds the list (on the current path while the
// frame is on the stack).
struct WalkFrame {
  std::string ingredientsPath;
  XMP_Index count;
  XMP_Index next;
  Placement placement;
  std::string holderID;
};

// The first pantry item of the added document for each instance ID, built
// on first use so that a walk over n items costs one pass over the pantry
// instead of one per item.
class PantryIndex {
 public:
  explicit PantryIndex(const SXMPMeta& xmp) : m_xmp(xmp) {}

  // Item number of the first pantry item with that xmpMM:InstanceID, or 0.
  XMP_Index Find(const std::string& instanceID) {
    if (!m_built) {
      Build();
    }
    const auto found = m_first.find(instanceID);
    return found == m_first.end() ? 0 : found->second;
  }

 private:
  void Build() {
    m_built = true;
    const XMP_Index count = m_xmp.CountArrayItems(kXMP_NS_XMP_MM, ingredients::kPantry);
    m_first.reserve(static_cast<std::size_t>(count));
    std::string itemPath;
    std::string id;
    for (XMP_Index i = 1; i <= count; ++i) {
      SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, ingredients::kPantry, i, &itemPath);
      if (m_xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_MM, ingredients::kInstanceID, &id,
                               nullptr)) {
        m_first.emplace(id, i);  // the first item of an ID wins
      }
    }
  }

  const SXMPMeta& m_xmp;
  bool m_built = false;
  std::unordered_map<std::string, XMP_Index> m_first;
};

std::string StRefField(const SXMPMeta& xmp, const std::string& itemPath, const char* name) {
  std::string value;
  xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, name, &value, nullptr);
  return value;
}

// The outcome of mapping one item: whether it overlaps, its key, and the
// placement of its own ingredients.
struct MappedItem {
  bool kept = false;
  std::string instanceID;
  std::string visitKey;
  Placement below{};
};

MappedItem MapItem(const SXMPMeta& xmp, const std::string& itemPath, const Placement& at) {
  MappedItem result;
  const std::int64_t pt = at.parentTo;
  const std::int64_t pf = at.parentFrom;
  const std::int64_t pd = at.parentDuration;
  const double scale = at.scale;

  // The parent's stretch on the top time line.
  std::int64_t pe = kUnspecified;
  if (pf != kUnspecified && pd != kUnspecified && !(pd > 0 && pf >= kUnspecified - pd)) {
    pe = SaturatingAdd(pt, Scale(pd, scale));
  }

  // The window still in use.
  std::int64_t clipStart = at.clipStart;
  std::int64_t clipEnd = kUnspecified;
  if (clipStart != kUnspecified && at.clipDuration != kUnspecified) {
    clipEnd = SaturatingAdd(clipStart, at.clipDuration);
    if (at.clipDuration < 0) {
      std::swap(clipStart, clipEnd);
    }
    if (clipStart == clipEnd) {
      clipEnd = SaturatingAdd(clipEnd, 1);
    }
  }

  result.instanceID = StRefField(xmp, itemPath, "instanceID");
  const ingredients::PartTimes from = ingredients::ReadPartTimes(StRefField(xmp, itemPath, "fromPart"));
  const ingredients::PartTimes to = ingredients::ReadPartTimes(StRefField(xmp, itemPath, "toPart"));
  std::int64_t fs = from.start;
  std::int64_t fd = from.duration;
  std::int64_t ts = to.start;
  std::int64_t td = to.duration;

  if (StRefField(xmp, itemPath, "partMapping") == "linear-reversed") {
    if (fd != kUnspecified) {
      fs = SaturatingAdd(fs, fd);
      fd = Negate(fd);
    } else if (td != kUnspecified) {
      ts = SaturatingAdd(ts, td);
      td = Negate(td);
    }
  }

  if (td == kUnspecified) {
    td = fd;
  }
  if (fd == kUnspecified) {
    fd = td;
  }
  const double ratio = (td != kUnspecified && td != fd) ? Ratio(td, fd) : 1.0;
  const double itemScale = ratio * scale;

  // The item's stretch on the top time line.
  const std::int64_t ms = ts == kUnspecified ? kUnspecified : SaturatingAdd(pt, Scale(SaturatingSubtract(ts, pf), scale));
  std::int64_t me = kUnspecified;
  if (fs != kUnspecified && fd != kUnspecified && !(fd > 0 && fs >= kUnspecified - fd)) {
    me = SaturatingAdd(ms, Scale(fd, itemScale));
  }
  if (ms == me) {
    me = SaturatingAdd(me, 1);
  }

  if (pt == pe) {
    pe = SaturatingAdd(pe, 1);
  }
  const std::int64_t lo = std::min(ms, me);
  const std::int64_t hi = std::max(ms, me);
  const std::int64_t parentLo = std::min(pt, pe);
  const std::int64_t parentHi = std::max(pt, pe);
  if (!(hi > parentLo && hi > clipStart && lo < parentHi && lo < clipEnd)) {
    return result;
  }

  // The used stretch mapped back into the item's own time names the visit.
  const std::int64_t a = std::max(lo, clipStart);
  const std::int64_t b = std::min(hi, clipEnd);
  const std::int64_t sa = SaturatingAdd(fs, Divide(SaturatingSubtract(a, ms), itemScale));
  const std::int64_t sb = SaturatingAdd(fs, Divide(SaturatingSubtract(b, ms), itemScale));
  XMPDocOpsTemporal::CreatePartString(&result.visitKey, fs, 0, 0, SaturatingSubtract(sb, sa), 0, 0, kUnspecified,
                                      result.instanceID.c_str());

  result.kept = true;
  result.below.parentTo = ms;
  result.below.parentFrom = fs;
  result.below.parentDuration = fd;
  result.below.scale = ratio != 1.0 ? itemScale : scale;
  result.below.clipStart = std::max(clipStart, lo);
  result.below.clipDuration = SaturatingSubtract(std::min(clipEnd, hi), result.below.clipStart);
  return result;
}

}  // namespace

void XMPDocOpsTemporal::WalkNestedIngredients(const SXMPMeta& ingredient, const std::string& ingredientID,
                                              std::int64_t toStart, std::int64_t fromStart, std::int64_t span,
                                              double scale, std::int64_t clipStart, std::int64_t clipDuration) {
  PantryIndex pantryIndex(ingredient);
  std::unordered_set<std::string> onPath;
  std::vector<WalkFrame> stack;

  const Placement top{toStart, fromStart, span, scale, clipStart, clipDuration};
  stack.push_back(WalkFrame{ingredients::kIngredients,
                            ingredient.CountArrayItems(kXMP_NS_XMP_MM, ingredients::kIngredients), 1, top,
                            ingredientID});
  onPath.insert(ingredientID);

  // A pantry whose documents list the same ingredients over and over (a
  // diamond) has exponentially many paths; refuse it rather than walk for
  // days. Trees and chains of any length stay far below the bound.
  const std::uint64_t maxDescents =
      kNestedWalkDescentBase +
      kNestedWalkDescentsPerPantryItem *
          static_cast<std::uint64_t>(ingredient.CountArrayItems(kXMP_NS_XMP_MM, ingredients::kPantry));
  std::uint64_t descents = 0;

  std::string itemPath;
  std::string pantryItemPath;
  while (!stack.empty()) {
    WalkFrame& frame = stack.back();
    if (frame.next > frame.count) {
      onPath.erase(frame.holderID);
      stack.pop_back();
      continue;
    }
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, frame.ingredientsPath.c_str(), frame.next, &itemPath);
    ++frame.next;

    MappedItem item = MapItem(ingredient, itemPath, frame.placement);
    if (!item.kept || !m_visitedIngredientParts.insert(item.visitKey).second) {
      continue;
    }

    // An item without a pantry item of its ID ends its branch silently.
    const XMP_Index pantryItem = pantryIndex.Find(item.instanceID);
    if (pantryItem == 0) {
      continue;
    }
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, ingredients::kPantry, pantryItem, &pantryItemPath);
    if (m_pantry.find(item.instanceID) == m_pantry.end()) {
      SXMPMeta document;
      ExtractXMPMetaFromPantry(&document, ingredient, pantryItemPath.c_str());
      CollectPantryEntries(document);
    }

    if (onPath.count(item.instanceID) != 0) {
      continue;  // a cycle: this document's ingredients are being walked already
    }
    std::string nestedList;
    SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, pantryItemPath.c_str(), kXMP_NS_XMP_MM,
                                      ingredients::kIngredients, &nestedList);
    const XMP_Index count = ingredient.CountArrayItems(kXMP_NS_XMP_MM, nestedList.c_str());
    if (count == 0) {
      continue;
    }
    if (++descents > maxDescents) {
      throw XMP_Error(kXMPErr_BadXMP, "Composition too large: too many nested ingredient visits");
    }
    onPath.insert(item.instanceID);
    // `frame` may dangle after this push; it is not used again.
    stack.push_back(WalkFrame{std::move(nestedList), count, 1, item.below, std::move(item.instanceID)});
  }
}

}  // namespace qelchrono
