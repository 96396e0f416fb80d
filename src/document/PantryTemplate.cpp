// Applying a metadata template to every item of the written pantry.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

void XMPDocOpsTemporal::ApplyTemplateToPantry(const SXMPMeta& templateXMP, unsigned long actions) {
  RequireBound("ApplyTemplateToPantry");
  const XMP_Index count = m_xmpMetaPtr->CountArrayItems(kXMP_NS_XMP_MM, core::kPantry);
  std::string itemPath;
  for (XMP_Index i = 1; i <= count; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, i, &itemPath);
    // The item's fields become the top level of a working object, the
    // template is applied there, and the result replaces the item's fields.
    SXMPMeta working;
    SXMPUtils::DuplicateSubtree(*m_xmpMetaPtr, &working, kXMP_NS_XMP_MM, itemPath.c_str(), "*", "*", 0);
    SXMPUtils::ApplyTemplate(&working, templateXMP, static_cast<XMP_OptionBits>(actions));
    SXMPUtils::DuplicateSubtree(working, m_xmpMetaPtr, "*", "*", kXMP_NS_XMP_MM, itemPath.c_str(),
                                kXMP_DeleteExisting);
  }
}

}  // namespace qelchrono
