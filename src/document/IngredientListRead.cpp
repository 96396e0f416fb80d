// Reading xmpMM:Ingredients into the document's ingredient list.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

namespace {

constexpr int kAlternatePathsMember = XMP_internalIngredient::kIngredientField_alternatePaths;

}  // namespace

void XMPDocOpsTemporal::ReadIngredientList() {
  if (m_cachedIngredientData) {
    return;
  }
  // Set first: after a failure below the list keeps what was read so far and
  // is not read again.
  m_cachedIngredientData = true;

  XMP_Index count = 0;
  try {
    count = m_xmpMetaPtr->CountArrayItems(kXMP_NS_XMP_MM, core::kIngredients);
  } catch (const XMP_Error& error) {
    // "Ingredients" that is no array (a text, a struct) reads as no
    // ingredients; every other failure is the caller's to see.
    if (error.GetID() != kXMPErr_BadXPath) {
      throw;
    }
  }

  std::string itemPath;
  std::string value;
  std::string fieldPath;
  for (XMP_Index i = 1; i <= count; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kIngredients, i, &itemPath);
    XMP_internalIngredient record(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
    for (int field = 0; field < ingredients::kStRefFieldCount; ++field) {
      const int member = field + 2;
      const char* name = ingredients::kStRefFieldNames[field];
      bool found = false;
      if (member == kAlternatePathsMember) {
        SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, name,
                                          &fieldPath);
        found = ingredients::ReadAlternatePaths(*m_xmpMetaPtr, kXMP_NS_XMP_MM, fieldPath, &value);
      } else {
        found = m_xmpMetaPtr->GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceRef, name,
                                             &value, nullptr);
      }
      if (found) {
        record.SetIngredientField(static_cast<XMP_internalIngredient::_ingredientFieldEnum>(member),
                                  value.c_str());
      }
    }
    record.m_IngredientKey = ingredients::IngredientKey(record.m_instanceID, record.m_toPart);
    std::string key = record.m_IngredientKey;
    m_ingredientList.emplace(std::move(key), std::move(record));
  }
}

}  // namespace qelchrono
