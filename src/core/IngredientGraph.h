#ifndef QELCHRONO_CORE_INGREDIENTGRAPH_H
#define QELCHRONO_CORE_INGREDIENTGRAPH_H

// A composed document as a graph: the document itself and the documents
// filed in its pantry (flat, by instance ID), linked by the ingredient
// records of each. The collector, the nested walk of an add and the pantry
// tree dump all walk it through Walk() and differ only in what they do for
// each ingredient record.
//
// - The pantry index is built once: the first pantry item of each
//   xmpMM:InstanceID (an item without one is not filed; a present but
//   empty ID is filed under "").
// - Records are visited depth first in record order: a document's records
//   one after the other, each followed by the records of the document it
//   descends into. The walk keeps its own stack, so chains of any depth need
//   no recursion.
// - Cycle guard: a document already on the current path (the start
//   included) is never descended into again.
// - Visit budget: ChargeVisit() counts descents against kNestedVisitBase +
//   kNestedVisitsPerPantryItem per pantry item; a composition whose
//   documents list the same ingredients over and over (a diamond, with
//   exponentially many paths) exhausts it and is refused with XMP_Error
//   kXMPErr_BadXMP instead of being walked for days. Trees and chains of any
//   length stay far below it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <qelchrono/CompositionLimits.h>
#include "core/CompositionNames.h"
#include <xmptoolkit/XMP.h>

namespace qelchrono {
namespace core {

// One ingredient record met by a walk.
struct IngredientRecord {
  // Its struct path (xmpMM) and its item number in its list.
  const std::string& path;
  XMP_Index number;
  // 1 for the records of the start document, 2 one level down, ...
  std::size_t depth;
};

// Where a walk goes from a record: the document filed under `instanceID`,
// carrying the walk's own `state` for that document's records.
template <typename State>
struct Descent {
  std::string instanceID;
  const std::string* pantryItemPath;
  State state;
};

class IngredientGraph {
 public:
  // budgetMessage: the XMP_Error text when the visit budget runs out.
  IngredientGraph(const SXMPMeta& xmp, const char* budgetMessage);

  const SXMPMeta& Xmp() const { return m_xmp; }

  // The path of the first pantry item filed under the ID, or null.
  const std::string* FindPantryItem(const std::string& instanceID) const;
  XMP_Index PantryItemCount() const { return m_pantryItemCount; }

  // The ingredient list (xmpMM) of the document itself (null) or of a
  // pantry item, and its number of records.
  std::string IngredientListPath(const std::string* pantryItemPath) const;
  XMP_Index IngredientCount(const std::string* pantryItemPath) const;

  // An stRef field of a record; "" when absent.
  std::string RecordField(const std::string& recordPath, const char* field) const;
  void ReadRecordField(const std::string& recordPath, const char* field, std::string* out) const;

  // dc:title (x-default) of the document itself (null) or of a pantry
  // item; "" when it has none or it is not a language alternative.
  static std::string Title(const SXMPMeta& xmp, const std::string* pantryItemPath);

  bool IsOnPath(const std::string& instanceID) const { return m_onPath.count(instanceID) != 0; }

  // Counts one descent; throws XMP_Error kXMPErr_BadXMP once the budget is
  // spent.
  void ChargeVisit();

  // Walks the records of the start document (the document itself, with ID
  // startID) and below. visit(const IngredientRecord&, const State& holder)
  // returns the Descent to take from that record, if any.
  template <typename State, typename Visit>
  void Walk(const std::string& startID, State startState, Visit&& visit);

 private:
  template <typename State>
  struct Frame {
    std::string listPath;
    XMP_Index count;
    XMP_Index next;
    std::string holderID;
    State state;
  };

  const SXMPMeta& m_xmp;
  const char* m_budgetMessage;
  XMP_Index m_pantryItemCount = 0;
  std::unordered_map<std::string, std::string> m_pantryItems;
  std::unordered_set<std::string> m_onPath;
  std::uint64_t m_visits = 0;
};

template <typename State, typename Visit>
void IngredientGraph::Walk(const std::string& startID, State startState, Visit&& visit) {
  std::vector<Frame<State>> stack;
  m_onPath.clear();
  m_onPath.insert(startID);
  stack.push_back(
      Frame<State>{IngredientListPath(nullptr), IngredientCount(nullptr), 1, startID, std::move(startState)});
  std::string recordPath;
  while (!stack.empty()) {
    Frame<State>& frame = stack.back();
    if (frame.next > frame.count) {
      m_onPath.erase(frame.holderID);
      stack.pop_back();
      continue;
    }
    const XMP_Index number = frame.next++;
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, frame.listPath.c_str(), number, &recordPath);
    std::optional<Descent<State>> descent =
        visit(IngredientRecord{recordPath, number, stack.size()}, static_cast<const State&>(frame.state));
    // `frame` may dangle from here on: the push below can move the stack.
    if (!descent || IsOnPath(descent->instanceID)) {
      continue;
    }
    const XMP_Index count = IngredientCount(descent->pantryItemPath);
    if (count == 0) {
      continue;
    }
    m_onPath.insert(descent->instanceID);
    stack.push_back(Frame<State>{IngredientListPath(descent->pantryItemPath), count, 1,
                                 std::move(descent->instanceID), std::move(descent->state)});
  }
}

}  // namespace core
}  // namespace qelchrono

#endif
