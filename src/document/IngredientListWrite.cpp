// Writing the ingredient list back as xmpMM:Ingredients.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

// Replaces the stored ingredient array with the records of m_ingredientList, one struct item each,
// in list order. The old array is deleted even when the list is empty, so a record not in memory
// by then is lost.
void XMPDocOpsTemporal::WriteIngredientList() {
  m_xmpMetaPtr->DeleteProperty(kXMP_NS_XMP_MM, core::kIngredients);
  if (m_ingredientList.empty()) {
    return;
  }
  std::string lastItem;
  // This path means whichever item is last when it is used, so composing it once serves each
  // record appended below.
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kIngredients, kXMP_ArrayLastItem, &lastItem);
  for (const auto& keyAndRecord : m_ingredientList) {
    const XMP_internalIngredient& record = keyAndRecord.second;
    m_xmpMetaPtr->AppendArrayItem(kXMP_NS_XMP_MM, core::kIngredients, kXMP_PropArrayIsUnordered, nullptr,
                                  kXMP_PropValueIsStruct);
    for (int field = 0; field < ingredients::kStRefFieldCount; ++field) {
      // Same offset as in ReadIngredientList: field name 0 belongs to enum value 2.
      const int member = field + 2;
      const std::string& value =
          *record.GetIngredientFieldPtr(static_cast<XMP_internalIngredient::_ingredientFieldEnum>(member));
      // Empty members get no field at all.
      if (value.empty()) {
        continue;
      }
      if (member == XMP_internalIngredient::kIngredientField_alternatePaths) {
        ingredients::WriteAlternatePaths(m_xmpMetaPtr, lastItem, value);
      } else {
        m_xmpMetaPtr->SetStructField(kXMP_NS_XMP_MM, lastItem.c_str(), kXMP_NS_XMP_ResourceRef,
                                     ingredients::kStRefFieldNames[field], value, 0);
      }
    }
  }
}

}  // namespace qelchrono
