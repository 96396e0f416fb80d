// Reading xmpMM:Pantry into the document's pantry, and filing the pantry
// entries of a metadata object.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

// Fills m_pantry, keyed by instance ID, from stored metadata. ReadPantry turns each pantry item
// into a document of its own and hands it to CollectPantryEntries, which files the items of that
// document's own pantry and then the document itself. The iterator getters trigger the read, which
// is not repeated while the cached flag is set.
void XMPDocOpsTemporal::ReadPantry() {
  if (m_cachedPantryData) {
    return;
  }
  m_cachedPantryData = true;
  const XMP_Index count = m_xmpMetaPtr->CountArrayItems(kXMP_NS_XMP_MM, core::kPantry);
  std::string itemPath;
  for (XMP_Index i = 1; i <= count; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, i, &itemPath);
    // Must be a new object for each item: extraction adds fields without clearing earlier ones.
    SXMPMeta document;
    ExtractXMPMetaFromPantry(&document, *m_xmpMetaPtr, itemPath.c_str());
    CollectPantryEntries(document);
  }
}

void XMPDocOpsTemporal::CollectPantryEntries(const SXMPMeta& xmp) {
  const XMP_Index count = xmp.CountArrayItems(kXMP_NS_XMP_MM, core::kPantry);
  std::string itemPath;
  std::string instanceID;
  for (XMP_Index i = 1; i <= count; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, i, &itemPath);
    if (xmp.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_MM, core::kInstanceID, &instanceID,
                           nullptr)) {
      // The first entry filed under an ID stays and later duplicates are ignored. WritePantry uses
      // the index to find the source: 2 is the second item of xmp, 0 the document itself.
      m_pantry.try_emplace(instanceID, instanceID, xmp, static_cast<std::int32_t>(i));
      m_hasPantryDataChanged = true;
    }
  }
  if (xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &instanceID, nullptr)) {
    m_pantry.try_emplace(instanceID, instanceID, xmp, 0);
    m_hasPantryDataChanged = true;
  }
}

XMPDocOpsTemporal::PantryListIterator XMPDocOpsTemporal::PantryListIteratorBegin() {
  RequireBound("PantryListIteratorBegin");
  ReadPantry();
  return m_pantry.cbegin();
}

XMPDocOpsTemporal::PantryListIterator XMPDocOpsTemporal::PantryListIteratorEnd() {
  RequireBound("PantryListIteratorEnd");
  ReadPantry();
  return m_pantry.cend();
}

}  // namespace qelchrono
