// Writing the pantry back as xmpMM:Pantry: one struct item per entry, in key
// order, holding the top level of the document the entry stands for.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

void XMPDocOpsTemporal::WritePantry() {
  m_xmpMetaPtr->DeleteProperty(kXMP_NS_XMP_MM, core::kPantry);
  if (m_pantry.empty()) {
    return;
  }
  std::string lastItem;
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, kXMP_ArrayLastItem, &lastItem);
  std::string sourceItem;
  for (const auto& keyAndEntry : m_pantry) {
    const XMP_internalPantryEntry& entry = keyAndEntry.second;
    m_xmpMetaPtr->AppendArrayItem(kXMP_NS_XMP_MM, core::kPantry, kXMP_PropArrayIsUnordered, nullptr,
                                  kXMP_PropValueIsStruct);
    if (entry.m_SourcePantryIndex == 0) {
      // A pantry item never holds a pantry of its own. Most sources (every
      // added ingredient) had theirs removed when filed, so the copy without
      // it is only made when one is there.
      if (entry.m_SourceXMPMeta.DoesPropertyExist(kXMP_NS_XMP_MM, core::kPantry)) {
        SXMPMeta withoutPantry = entry.m_SourceXMPMeta.Clone();
        withoutPantry.DeleteProperty(kXMP_NS_XMP_MM, core::kPantry);
        SXMPUtils::DuplicateSubtree(withoutPantry, m_xmpMetaPtr, "*", "*", kXMP_NS_XMP_MM, lastItem.c_str(), 0);
      } else {
        SXMPUtils::DuplicateSubtree(entry.m_SourceXMPMeta, m_xmpMetaPtr, "*", "*", kXMP_NS_XMP_MM,
                                    lastItem.c_str(), 0);
      }
    } else {
      SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, entry.m_SourcePantryIndex, &sourceItem);
      SXMPUtils::DuplicateSubtree(entry.m_SourceXMPMeta, m_xmpMetaPtr, kXMP_NS_XMP_MM, sourceItem.c_str(),
                                  kXMP_NS_XMP_MM, lastItem.c_str(), 0);
    }
  }
}

}  // namespace qelchrono
