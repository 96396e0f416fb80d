// The printout of a document's pantry tree: the base document, its
// ingredients, and for each the pantry item of its instance ID and that
// item's own ingredients, depth first, as the ingredient graph walks them.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/IngredientGraph.h"

namespace qelchrono {

namespace {

// Nothing is carried from a document to its ingredients.
struct NoState {};

// Indentation grows with the depth up to a limit, so a very deep chain does
// not print quadratically many spaces; the depth is printed as a number.
int Indent(std::size_t depth) { return 2 + 2 * static_cast<int>(std::min<std::size_t>(depth, 16)); }

}  // namespace

void XMPDocOpsTemporal::DumpPantryTree(const SXMPMeta& xmp) {
  std::fflush(stdout);
  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Entering\n");

  std::string baseID;
  xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &baseID, nullptr);
  std::printf("  Base document title='%s' InstanceID='%s'\n", core::IngredientGraph::Title(xmp, nullptr).c_str(),
              baseID.c_str());
  core::IngredientGraph graph(xmp, "");

  std::unordered_set<std::string> listed;
  graph.Walk(baseID, NoState{},
             [&graph, &listed](const core::IngredientRecord& record,
                               const NoState&) -> std::optional<core::Descent<NoState>> {
               const int indent = Indent(record.depth);
               std::string id = graph.RecordField(record.path, core::kIngredientInstanceID);
               std::printf("%*sIngredient[%d] depth=%zu InstanceID='%s' fromPart='%s' toPart='%s'\n", indent, "",
                           static_cast<int>(record.number), record.depth, id.c_str(),
                           graph.RecordField(record.path, core::kFromPart).c_str(),
                           graph.RecordField(record.path, core::kToPart).c_str());
               const std::string* pantryItemPath = graph.FindPantryItem(id);
               if (pantryItemPath == nullptr) {
                 std::printf("%*s  pantry entry: not found\n", indent, "");
                 return std::nullopt;
               }
               std::printf("%*s  pantry entry: found at '%s' title='%s'\n", indent, "", pantryItemPath->c_str(),
                           core::IngredientGraph::Title(graph.Xmp(), pantryItemPath).c_str());
               if (graph.IsOnPath(id)) {
                 std::printf("%*s  (already on this path: its ingredients are not listed again)\n", indent, "");
                 return std::nullopt;
               }
               // A document reached again through another path (shared
               // ingredients, or a diamond with exponentially many paths)
               // has its ingredients listed once, so the printout stays as
               // long as the pantry itself.
               if (!listed.insert(id).second) {
                 std::printf("%*s  (listed above: its ingredients are not listed again)\n", indent, "");
                 return std::nullopt;
               }
               return core::Descent<NoState>{std::move(id), pantryItemPath, NoState{}};
             });

  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
