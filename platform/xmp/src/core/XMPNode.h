#ifndef XMPTOOLKIT_CORE_XMPNODE_H
#define XMPTOOLKIT_CORE_XMPNODE_H

// The node model of a metadata tree.
//
// A tree is a root node whose children are schema nodes (one per namespace,
// option kXMP_SchemaNode, name = the namespace with an empty local name);
// below them are properties. Children and qualifiers are held by value in
// vectors: one allocation per child list rather than per node, index access in
// O(1), and a struct's fields are found by a linear scan comparing interned
// name pointers. Array items have a null name.
//
// Qualifiers are kept with xml:lang first and rdf:type second. The option
// bits kXMP_PropHasQualifiers, kXMP_PropHasLang and kXMP_PropHasType of a
// node always match its qualifier list; kXMP_PropIsQualifier is set on every
// qualifier node.

#include <string>
#include <vector>

#include "core/Namespaces.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

struct Node {
  const QName* name = nullptr;  // null for array items
  XMP_OptionBits options = 0;
  std::string value;
  std::vector<Node> children;
  std::vector<Node> qualifiers;

  Node() = default;
  Node(const QName* n, XMP_OptionBits o) : name(n), options(o) {}

  bool IsStruct() const { return (options & kXMP_PropValueIsStruct) != 0; }
  bool IsArray() const { return (options & kXMP_PropValueIsArray) != 0; }
  bool IsSimple() const { return (options & kXMP_PropCompositeMask) == 0; }

  Node* FindChild(const QName* n) {
    for (Node& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
  const Node* FindChild(const QName* n) const { return const_cast<Node*>(this)->FindChild(n); }
  Node* FindQualifier(const QName* n) {
    for (Node& q : qualifiers)
      if (q.name == n) return &q;
    return nullptr;
  }
  const Node* FindQualifier(const QName* n) const { return const_cast<Node*>(this)->FindQualifier(n); }

  // Adds (or replaces) a qualifier, keeping xml:lang and rdf:type in front
  // and the option bits in step. Returns the qualifier node.
  Node& SetQualifier(const QName* n, std::string v, XMP_OptionBits qualOptions = 0);
  // The same as SetQualifier for each entry in turn, in time linear in the
  // number of qualifiers (a parsed node may carry thousands).
  struct QualifierValue {
    const QName* name;
    std::string value;
    XMP_OptionBits options;
  };
  void SetQualifiers(std::vector<QualifierValue> list);
  bool RemoveQualifier(const QName* n);
  // Recomputes kXMP_PropHasQualifiers / HasLang / HasType from the list.
  void SyncQualifierBits();

  // Turns this node into an empty node of another form, keeping its name and
  // qualifiers.
  void ResetContent(XMP_OptionBits formBits) {
    value.clear();
    children.clear();
    options = (options & (kXMP_PropHasQualifiers | kXMP_PropIsQualifier | kXMP_PropHasLang | kXMP_PropHasType)) |
              formBits;
  }
};

// Bits that describe a node's own form (as opposed to its qualifier bits).
constexpr XMP_OptionBits kFormBits = kXMP_PropValueIsURI | kXMP_PropCompositeMask;

}  // namespace xmptk

#endif
