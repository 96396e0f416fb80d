// The printout of a document's pantry tree: the base document, its
// ingredients, and for each the pantry item of its instance ID and that
// item's own ingredients, depth first.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/IngredientFields.h"

namespace qelchrono {

namespace {

// dc:title in x-default (or the first language) of the document at `path`
// (a pantry item path in xmpMM, or "" for the document itself); "" when there
// is none or it is not a language alternative.
std::string Title(const SXMPMeta& xmp, const std::string& path) {
  std::string title;
  try {
    if (path.empty()) {
      xmp.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", nullptr, &title, nullptr);
    } else {
      std::string titlePath;
      SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, path.c_str(), kXMP_NS_DC, "title", &titlePath);
      xmp.GetLocalizedText(kXMP_NS_XMP_MM, titlePath.c_str(), "", "x-default", nullptr, &title, nullptr);
    }
  } catch (const XMP_Error&) {
    title.clear();
  }
  return title;
}

// One ingredient list being printed (an explicit stack, so that any depth
// prints without recursion).
struct DumpFrame {
  std::string ingredientsPath;
  XMP_Index count;
  XMP_Index next;
  std::string holderID;
};

// Indentation grows with the depth up to a limit, so a very deep chain does
// not print quadratically many spaces; the depth is printed as a number.
int Indent(std::size_t depth) { return 2 + 2 * static_cast<int>(std::min<std::size_t>(depth, 16)); }

}  // namespace

void XMPDocOpsTemporal::DumpPantryTree(const SXMPMeta& xmp) {
  std::fflush(stdout);
  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Entering\n");

  std::string baseID;
  xmp.GetProperty(kXMP_NS_XMP_MM, ingredients::kInstanceID, &baseID, nullptr);
  std::printf("  Base document title='%s' InstanceID='%s'\n", Title(xmp, "").c_str(), baseID.c_str());

  // The first pantry item of every instance ID.
  std::unordered_map<std::string, std::string> pantryPaths;
  const XMP_Index pantryCount = xmp.CountArrayItems(kXMP_NS_XMP_MM, ingredients::kPantry);
  std::string path;
  std::string id;
  for (XMP_Index i = 1; i <= pantryCount; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, ingredients::kPantry, i, &path);
    if (xmp.GetStructField(kXMP_NS_XMP_MM, path.c_str(), kXMP_NS_XMP_MM, ingredients::kInstanceID, &id, nullptr)) {
      pantryPaths.emplace(id, path);
    }
  }

  std::unordered_set<std::string> onPath{baseID};
  std::unordered_set<std::string> listed;
  std::vector<DumpFrame> stack;
  stack.push_back(
      DumpFrame{ingredients::kIngredients, xmp.CountArrayItems(kXMP_NS_XMP_MM, ingredients::kIngredients), 1, baseID});
  std::string itemPath;
  std::string fromPart;
  std::string toPart;
  while (!stack.empty()) {
    DumpFrame& frame = stack.back();
    if (frame.next > frame.count) {
      onPath.erase(frame.holderID);
      stack.pop_back();
      continue;
    }
    const XMP_Index number = frame.next++;
    const std::size_t depth = stack.size();
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, frame.ingredientsPath.c_str(), number, &itemPath);
    id.clear();
    fromPart.clear();
    toPart.clear();
    xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, "instanceID", &id, nullptr);
    xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, "fromPart", &fromPart, nullptr);
    xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, "toPart", &toPart, nullptr);
    std::printf("%*sIngredient[%d] depth=%zu InstanceID='%s' fromPart='%s' toPart='%s'\n", Indent(depth), "",
                static_cast<int>(number), depth, id.c_str(), fromPart.c_str(), toPart.c_str());

    const auto found = pantryPaths.find(id);
    if (found == pantryPaths.end()) {
      std::printf("%*s  pantry entry: not found\n", Indent(depth), "");
      continue;
    }
    std::printf("%*s  pantry entry: found at '%s' title='%s'\n", Indent(depth), "", found->second.c_str(),
                Title(xmp, found->second).c_str());
    if (onPath.count(id) != 0) {
      std::printf("%*s  (already on this path: its ingredients are not listed again)\n", Indent(depth), "");
      continue;
    }
    // A document reached again through another path (shared ingredients, or
    // a diamond with exponentially many paths) has its ingredients listed
    // once, so the printout stays as long as the pantry itself.
    if (!listed.insert(id).second) {
      std::printf("%*s  (listed above: its ingredients are not listed again)\n", Indent(depth), "");
      continue;
    }
    std::string nestedList;
    SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, found->second.c_str(), kXMP_NS_XMP_MM,
                                      ingredients::kIngredients, &nestedList);
    const XMP_Index count = xmp.CountArrayItems(kXMP_NS_XMP_MM, nestedList.c_str());
    if (count > 0) {
      onPath.insert(id);
      stack.push_back(DumpFrame{std::move(nestedList), count, 1, id});
    }
  }

  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::DumpPantryTree()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
