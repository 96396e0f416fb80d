// Walking, removing and clearing the ingredient list.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <iterator>

namespace qelchrono {

// Gives callers iterators over the ingredient list and removes records from it. The public methods
// check the binding and read both lists before they touch them. Removals change only the caches
// and raise flags, so the metadata follows at the next write back.
void XMPDocOpsTemporal::ReadIngredientsAndPantry() {
  ReadIngredientList();
  ReadPantry();
}

XMPDocOpsTemporal::IngredientListIterator XMPDocOpsTemporal::IngredientListIteratorBegin() {
  RequireBound("IngredientListIteratorBegin");
  ReadIngredientsAndPantry();
  return m_ingredientList.begin();
}

XMPDocOpsTemporal::IngredientListIterator XMPDocOpsTemporal::IngredientListIteratorEnd() {
  RequireBound("IngredientListIteratorEnd");
  ReadIngredientsAndPantry();
  return m_ingredientList.end();
}

void XMPDocOpsTemporal::RemoveIngredient(int index) {
  RequireBound("RemoveIngredient");
  ReadIngredientsAndPantry();
  m_visitedIngredientParts.clear();
  // Indexes count from 1, as in the debug printout, and others are ignored silently; index 3 moves
  // two steps from the beginning.
  if (index < 1 || static_cast<std::size_t>(index) > m_ingredientList.size()) {
    return;
  }
  RemoveIngredient(std::next(m_ingredientList.begin(), index - 1));
}

void XMPDocOpsTemporal::RemoveIngredient(IngredientListIterator it) {
  RequireBound("RemoveIngredient");
  ReadIngredientsAndPantry();
  m_visitedIngredientParts.clear();
  // This refers into the record itself, so the pantry erase must come before the record is erased.
  const std::string& instanceID = it->second.m_instanceID;
  // For a document placed twice, the first removal counts 2 and keeps the pantry copy; the second
  // counts 1 and drops it.
  std::size_t sharing = 0;
  for (const auto& keyAndRecord : m_ingredientList) {
    if (keyAndRecord.second.m_instanceID == instanceID) {
      ++sharing;
    }
  }
  // The pantry copy goes with the last record of its document; the entries
  // that came along for its nested ingredients stay.
  if (sharing == 1) {
    m_pantry.erase(instanceID);
    m_hasPantryDataChanged = true;
  }
  m_ingredientList.erase(it);
  m_hasIngredientDataChanged = true;
}

// Unlike RemoveIngredient, this also drops the entries of nested ingredients.
void XMPDocOpsTemporal::ClearIngredients() {
  RequireBound("ClearIngredients");
  ReadIngredientsAndPantry();
  m_ingredientList.clear();
  m_pantry.clear();
  m_visitedIngredientParts.clear();
  m_hasIngredientDataChanged = true;
  m_hasPantryDataChanged = true;
}

}  // namespace qelchrono
