/*
 * Reads a composed document into flat lists: the top document and then the pantry items, with
 * their tracks, and the ingredient records of all of them in one list, tied to their holders by
 * parent ID. Where a document lands on the top time line is worked out on the first call that asks
 * for it, by chaining placements from parent to child. WaysOf builds and keeps that result;
 * TopPlacementsOf hands out a copy of it, and FindPlacement picks the way that best fits a given
 * clip.
 */
#include <qelchrono/XMPComposition.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <qelchrono/SaturatingTicks.h>
#include <xmptoolkit/XMP_Const.h>

#include "core/DocumentTracks.h"
#include "core/IngredientGraph.h"

namespace qelchrono {
namespace {

void ReadTracks(const SXMPMeta& xmp, const std::string* pantryItemPath, std::vector<XMPComposition::Track>* out) {
  core::TrackArray tracks;
  core::FindTracks(xmp, pantryItemPath, &tracks);
  std::string trackPath;
  std::string markersPath;
  std::string frameRateText;
  for (XMP_Index index = 1; index <= tracks.count; ++index) {
    XMPComposition::Track track;
    core::ReadTrackHeader(xmp, tracks, index, &trackPath, &track, &frameRateText);
    SXMPUtils::ComposeStructFieldPath(tracks.structNS, trackPath.c_str(), kXMP_NS_DM, core::kMarkers, &markersPath);
    track.markerCount = xmp.CountArrayItems(tracks.structNS, markersPath.c_str());
    out->push_back(std::move(track));
  }
}

void ReadIngredients(const core::IngredientGraph& graph, const std::string* pantryItemPath,
                     const std::string& parentID, std::vector<XMPComposition::Ingredient>* out) {
  const std::string listPath = graph.IngredientListPath(pantryItemPath);
  const XMP_Index count = graph.IngredientCount(pantryItemPath);
  std::string recordPath;
  for (XMP_Index index = 1; index <= count; ++index) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, listPath.c_str(), index, &recordPath);
    XMPComposition::Ingredient ingredient;
    ingredient.instanceID = graph.RecordField(recordPath, core::kIngredientInstanceID);
    ingredient.parentInstanceID = parentID;
    ingredient.fromPart = graph.RecordField(recordPath, core::kFromPart);
    ingredient.toPart = graph.RecordField(recordPath, core::kToPart);
    ingredient.partMapping = graph.RecordField(recordPath, core::kPartMapping);
    ingredient.filePath = graph.RecordField(recordPath, "filePath");
    ingredient.fromRange = ParsePartTimes(ingredient.fromPart);
    ingredient.toRange = ParsePartTimes(ingredient.toPart);
    // Any mapping text other than linear-reversed, an absent one included, is taken as running
    // forward.
    ingredient.placement = Placement::FromParts(ingredient.fromRange, ingredient.toRange,
                                                ingredient.partMapping == core::kMappingLinearReversed);
    ingredient.masked = graph.RecordField(recordPath, core::kMaskMarkers) == core::kMaskAll;
    out->push_back(std::move(ingredient));
  }
}

}  // namespace

XMPComposition::XMPComposition(const SXMPMeta& xmp) : m_topPlacements(std::make_shared<TopPlacementCache>()) {
  const core::IngredientGraph graph(xmp, "");
  Document top;
  xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &top.instanceID, nullptr);
  top.title = core::IngredientGraph::Title(xmp, nullptr);
  ReadTracks(xmp, nullptr, &top.tracks);
  ReadIngredients(graph, nullptr, top.instanceID, &m_ingredients);
  // Filed first, so that a lookup by ID meets the top document before a pantry item with the same
  // ID.
  m_documents.push_back(std::move(top));

  for (XMP_Index index = 1; index <= graph.PantryItemCount(); ++index) {
    Document document;
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, index, &document.pantryItemPath);
    // The result is not tested: an item without an instance ID is still listed here, while the
    // graph's index leaves it out.
    xmp.GetStructField(kXMP_NS_XMP_MM, document.pantryItemPath.c_str(), kXMP_NS_XMP_MM, core::kInstanceID,
                       &document.instanceID, nullptr);
    document.title = core::IngredientGraph::Title(xmp, &document.pantryItemPath);
    ReadTracks(xmp, &document.pantryItemPath, &document.tracks);
    ReadIngredients(graph, &document.pantryItemPath, document.instanceID, &m_ingredients);
    m_documents.push_back(std::move(document));
  }
}

const XMPComposition::Document* XMPComposition::FindDocument(const std::string& instanceID) const {
  for (const Document& document : m_documents) {
    if (document.instanceID == instanceID) {
      return &document;
    }
  }
  return nullptr;
}

const XMPComposition::Ingredient* XMPComposition::FindIngredient(const std::string& instanceID) const {
  for (const Ingredient& ingredient : m_ingredients) {
    if (ingredient.instanceID == instanceID) {
      return &ingredient;
    }
  }
  return nullptr;
}

namespace {
// Limits the ways kept for one document, since they multiply from level to level: in a chain where
// two records lead from each document to the next, level 12 already has 2^12 = 4096 ways and level
// 13 would have 8192. Further ways are dropped without an error.
constexpr std::size_t kMaxTopPlacements = 4096;

// The stretch of the top time line that `from` covers. A reversed placement maps the start behind
// the end, say to 700 and 500, so the two are put in order; an open end stays open.
TickSpan Visible(const Placement& onTop, const TickRange& from) {
  const std::int64_t a = onTop.AppliedTo(from.start);
  const std::int64_t endSource = from.End();
  const std::int64_t b = endSource == kTickUnspecified ? kTickUnspecified : onTop.AppliedTo(endSource);
  if (b == kTickUnspecified) return TickSpan{a, kTickUnspecified};
  return TickSpan::Ordered(a, b);
}

}  // namespace

struct XMPComposition::TopPlacementCache {
  std::once_flag once;
  std::map<std::string, std::vector<TopPlacement>> ways;
};

// Every document's ways, in an order where each parent comes before its
// children: the reverse post-order of a depth-first walk down from the top
// document (an explicit stack, so a chain of any length needs no
// recursion). A record that leads back to a document on the walk's path
// closes a cycle and adds no way.
const std::vector<XMPComposition::TopPlacement>& XMPComposition::WaysOf(const std::string& instanceID) const {
  // Runs once even when several threads ask at the same time. The ways point at records in
  // m_ingredients, so that list must not change afterwards.
  std::call_once(m_topPlacements->once, [this] {
    std::map<std::string, std::vector<TopPlacement>>& ways = m_topPlacements->ways;
    std::map<std::string, std::vector<const Ingredient*>> byParent;
    for (const Ingredient& record : m_ingredients) byParent[record.parentInstanceID].push_back(&record);
    std::map<std::string, int> state;  // 1: on the walk's path, 2: done
    std::vector<const Ingredient*> cycleRecords;
    std::vector<std::string> order;    // post-order
    std::vector<std::pair<std::string, std::size_t>> stack{{Top().instanceID, 0}};
    state[Top().instanceID] = 1;
    while (!stack.empty()) {
      // Both names refer into the top stack entry. They must not be used after the emplace_back
      // below, which can move the stack, and current has to be filed in order before the pop.
      auto& [current, next] = stack.back();
      const auto children = byParent.find(current);
      if (children != byParent.end() && next < children->second.size()) {
        const Ingredient* record = children->second[next++];
        int& mark = state[record->instanceID];
        // A document marked 2 needs no second descent. Its additional record is still listed in
        // byParent and adds its own ways in the pass below.
        if (mark == 1) {
          cycleRecords.push_back(record);
        } else if (mark == 0) {
          mark = 1;
          stack.emplace_back(record->instanceID, 0);
        }
        continue;
      }
      state[current] = 2;
      order.push_back(current);
      stack.pop_back();
    }
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
      const auto children = byParent.find(*id);
      if (children == byParent.end()) continue;
      for (const Ingredient* record : children->second) {
        // Compared by record and not by ID: the same document may also be reached by another
        // record that closes no cycle, and that one still counts.
        if (std::find(cycleRecords.begin(), cycleRecords.end(), record) != cycleRecords.end()) continue;
        // This reference has to survive ways[*id] adding an entry below, which std::map
        // guarantees. A record naming its own holder is a cycle record, so the loop never appends
        // to the list it is reading.
        std::vector<TopPlacement>& found = ways[record->instanceID];
        if (*id == Top().instanceID) {
          if (found.size() < kMaxTopPlacements)
            found.push_back({record, record->placement, Visible(record->placement, record->placement.From())});
          continue;
        }
        // One way per way of the parent: a document used twice in a parent that itself appears
        // three times gets six.
        for (const TopPlacement& parent : ways[*id]) {
          if (found.size() >= kMaxTopPlacements) break;
          TopPlacement way{record, parent.onTop.AppliedTo(record->placement), {}};
          way.visible = Visible(way.onTop, record->placement.From());
          way.visible.lo = std::max(way.visible.lo, parent.visible.lo);
          way.visible.hi = std::min(way.visible.hi, parent.visible.hi);
          // Keeps lo <= hi when the parent hides the child: a child at [250, 300) in a parent
          // visible at [100, 200) is clipped to lo 250 and hi 200, and becomes the empty stretch
          // at 250.
          if (way.visible.hi < way.visible.lo) way.visible.hi = way.visible.lo;
          found.push_back(way);
        }
      }
    }
  });
  // Static, so that a reference can be returned for an ID without ways, such as the top document
  // or one that no record chain from the top reaches.
  static const std::vector<TopPlacement> kNone;
  const auto it = m_topPlacements->ways.find(instanceID);
  return it == m_topPlacements->ways.end() ? kNone : it->second;
}

std::vector<XMPComposition::TopPlacement> XMPComposition::TopPlacementsOf(const std::string& instanceID) const {
  return WaysOf(instanceID);
}

std::optional<XMPComposition::TopPlacement> XMPComposition::FindPlacement(const std::string& instanceID,
                                                                          std::int64_t clippedStart,
                                                                          std::int64_t clippedDuration,
                                                                          bool reversed) const {
  // A clip with a negative duration runs backwards, so its earliest time is its other end: start
  // 300 with duration -100 gives 200.
  const std::int64_t place =
      clippedDuration < 0 && clippedDuration != kTickUnspecified ? ticks::SaturatingAdd(clippedStart, clippedDuration)
                                                                 : clippedStart;
  std::optional<TopPlacement> best;
  int bestScore = -1;
  std::int64_t bestDistance = 0;
  for (const TopPlacement& way : WaysOf(instanceID)) {
    int score = 0;
    // Direction weighs more than position: a way running in the wanted direction scores 2 even
    // when it misses the place, while one that covers the place in the wrong direction scores 1.
    if (way.onTop.IsReversed() == reversed) score += 2;
    if (way.visible.lo <= place && (place < way.visible.hi || way.visible.hi == way.visible.lo)) score += 1;
    // Breaks ties by how far the visible start is from the place, on either side: for place 200, a
    // way starting at 180 beats one starting at 100. At equal distance the earlier way stays.
    const std::int64_t distance = ticks::SaturatingSubtract(std::max(place, way.visible.lo), std::min(place, way.visible.lo));
    if (score > bestScore || (score == bestScore && distance < bestDistance)) {
      best = way;
      bestScore = score;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<FrameRate> XMPComposition::FirstTrackRate() const {
  const std::vector<Track>& tracks = Top().tracks;
  // Later tracks are not consulted: when the first one has no rate, the result is empty even if
  // another has one.
  if (tracks.empty() || !tracks.front().hasFrameRate) return std::nullopt;
  return FrameRate{tracks.front().rateNumerator, tracks.front().rateDenominator};
}

std::string XMPComposition::TitleOf(const std::string& instanceID) const {
  const Document* document = FindDocument(instanceID);
  if (document && !document->title.empty()) return document->title;
  const Ingredient* record = FindIngredient(instanceID);
  if (!record) return {};
  // Falls back to the file name of the first record with this ID. Both slash styles separate, so
  // "media/clip.mov" gives "clip.mov", and a path without a separator is returned whole.
  const std::size_t slash = record->filePath.find_last_of("/\\");
  return slash == std::string::npos ? record->filePath : record->filePath.substr(slash + 1);
}

}  // namespace qelchrono
