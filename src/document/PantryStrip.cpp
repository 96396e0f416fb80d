// Stripping a document down to its instance ID.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

void XMPDocOpsTemporal::StripXMPExceptInstanceID() {
  RequireBound("StripXMPExceptInstanceID");
  // The marked lists are written first (tracks, ingredients, pantry) so that
  // the save below sees the document as it stands.
  WriteBack();
  m_xmpDocOpsPtr->PrepareForSave("", nullptr, nullptr, 0);

  std::string instanceID;
  const bool hasInstanceID = m_xmpMetaPtr->GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &instanceID,
                                                       nullptr);
  m_xmpMetaPtr->Erase();
  m_hasTrackDataChanged = false;
  m_hasIngredientDataChanged = false;
  m_hasPantryDataChanged = false;
  m_cachedTrackData = false;
  m_cachedIngredientData = false;
  m_cachedPantryData = false;
  m_trackList.clear();
  m_ingredientList.clear();
  m_pantry.clear();
  m_visitedIngredientParts.clear();
  if (hasInstanceID) {
    m_xmpMetaPtr->SetProperty(kXMP_NS_XMP_MM, core::kInstanceID, instanceID, 0);
  }
}

}  // namespace qelchrono
