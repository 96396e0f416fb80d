/*
 * Answers lookups on a composed document's pantry and ingredient lists for the walk declared in
 * the header. The constructor indexes the pantry once; after that a null item path stands for the
 * document itself, and a path from FindPantryItem selects a nested one. The visit counter is the
 * only state these functions change after construction.
 */
#include "core/IngredientGraph.h"

namespace qelchrono {
namespace core {

IngredientGraph::IngredientGraph(const SXMPMeta& xmp, const char* budgetMessage)
    : m_xmp(xmp), m_budgetMessage(budgetMessage) {
  m_pantryItemCount = xmp.CountArrayItems(kXMP_NS_XMP_MM, kPantry);
  m_pantryItems.reserve(static_cast<std::size_t>(m_pantryItemCount));
  std::string itemPath;
  std::string id;
  for (XMP_Index index = 1; index <= m_pantryItemCount; ++index) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, kPantry, index, &itemPath);
    if (xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_MM, kInstanceID, &id, nullptr)) {
      m_pantryItems.emplace(id, itemPath);  // the first item of an ID wins
    }
  }
}

const std::string* IngredientGraph::FindPantryItem(const std::string& instanceID) const {
  const auto found = m_pantryItems.find(instanceID);
  // The pointer leads into the index, which is not changed after construction, so it stays valid
  // as long as the graph does.
  return found == m_pantryItems.end() ? nullptr : &found->second;
}

std::string IngredientGraph::IngredientListPath(const std::string* pantryItemPath) const {
  if (pantryItemPath == nullptr) {
    return kIngredients;
  }
  std::string listPath;
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, pantryItemPath->c_str(), kXMP_NS_XMP_MM, kIngredients,
                                    &listPath);
  return listPath;
}

XMP_Index IngredientGraph::IngredientCount(const std::string* pantryItemPath) const {
  return m_xmp.CountArrayItems(kXMP_NS_XMP_MM, IngredientListPath(pantryItemPath).c_str());
}

void IngredientGraph::ReadRecordField(const std::string& recordPath, const char* field, std::string* out) const {
  out->clear();
  if (!m_xmp.GetStructField(kXMP_NS_XMP_MM, recordPath.c_str(), kXMP_NS_XMP_ResourceRef, field, out, nullptr)) {
    out->clear();
  }
}

std::string IngredientGraph::RecordField(const std::string& recordPath, const char* field) const {
  std::string value;
  ReadRecordField(recordPath, field, &value);
  return value;
}

std::string IngredientGraph::Title(const SXMPMeta& xmp, const std::string* pantryItemPath) {
  std::string title;
  // The toolkit throws when the property is not a language alternative. That counts as having no
  // title, so one odd document does not stop the caller.
  try {
    if (pantryItemPath == nullptr) {
      xmp.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", nullptr, &title, nullptr);
    } else {
      std::string titlePath;
      SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, pantryItemPath->c_str(), kXMP_NS_DC, "title", &titlePath);
      xmp.GetLocalizedText(kXMP_NS_XMP_MM, titlePath.c_str(), "", "x-default", nullptr, &title, nullptr);
    }
  } catch (const XMP_Error&) {
    title.clear();
  }
  return title;
}

// Walk() does not call this, so a visit callback has to charge its own descents. The count is not
// reset between walks: several walks over one graph draw on the same budget.
void IngredientGraph::ChargeVisit() {
  const std::uint64_t budget =
      kNestedVisitBase + kNestedVisitsPerPantryItem * static_cast<std::uint64_t>(m_pantryItemCount);
  if (++m_visits > budget) {
    throw XMP_Error(kXMPErr_BadXMP, m_budgetMessage);
  }
}

}  // namespace core
}  // namespace qelchrono
