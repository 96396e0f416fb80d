// Finding a pantry item by instance ID and turning a pantry item back into a
// standalone metadata object.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

void XMPDocOpsTemporal::ExtractXMPMetaFromPantry(SXMPMeta* out, const SXMPMeta& source, const char* pantryPath) {
  if (out == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
  }
  if (pantryPath == nullptr || *pantryPath == '\0') {
    *out = source;
    return;
  }
  SXMPIterator children(source, kXMP_NS_XMP_MM, pantryPath, kXMP_IterJustChildren | kXMP_IterJustLeafName);
  std::string childName;
  std::string childPath;
  std::string uri;
  while (children.Next(nullptr, &childName, nullptr, nullptr)) {
    const std::size_t colon = childName.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    // A field that cannot be copied (a prefix unknown to the registry, a
    // name the toolkit refuses) is left out; the other fields still come.
    try {
      const std::string prefix = childName.substr(0, colon);
      if (!SXMPMeta::GetNamespaceURI(prefix.c_str(), &uri)) {
        continue;
      }
      childPath.assign(pantryPath).append("/").append(childName);
      SXMPUtils::DuplicateSubtree(source, out, kXMP_NS_XMP_MM, childPath.c_str(), uri.c_str(),
                                  childName.c_str() + colon + 1, 0);
    } catch (...) {
      continue;
    }
  }
}

bool XMPDocOpsTemporal::LookupXMPPantryPathGivenInstanceId(const SXMPMeta& source, const char* instanceID,
                                                          std::string* pantryPath) {
  const std::string wanted = instanceID != nullptr ? instanceID : "";
  std::string found;
  if (source.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &found, nullptr) && found == wanted) {
    if (pantryPath != nullptr) {
      pantryPath->clear();
    }
    return true;
  }
  const XMP_Index count = source.CountArrayItems(kXMP_NS_XMP_MM, core::kPantry);
  std::string itemPath;
  for (XMP_Index i = 1; i <= count; ++i) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, i, &itemPath);
    if (source.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_MM, core::kInstanceID, &found,
                              nullptr) &&
        found == wanted) {
      if (pantryPath != nullptr) {
        *pantryPath = itemPath;
      }
      return true;
    }
  }
  return false;
}

}  // namespace qelchrono
