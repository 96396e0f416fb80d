#include "core/XMPNode.h"

#include <utility>

namespace xmptk {

Node& Node::SetQualifier(const QName* n, std::string v, XMP_OptionBits qualOptions) {
  if (Node* existing = FindQualifier(n)) {
    existing->value = std::move(v);
    existing->children.clear();
    existing->options = (qualOptions & kFormBits) | kXMP_PropIsQualifier |
                        (existing->options & (kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType));
    return *existing;
  }
  const WellKnown& k = Known();
  Node q(n, (qualOptions & kFormBits) | kXMP_PropIsQualifier);
  q.value = std::move(v);
  size_t pos = qualifiers.size();
  if (n == k.xmlLang) {
    pos = 0;
  } else if (n == k.rdfType) {
    pos = (!qualifiers.empty() && qualifiers[0].name == k.xmlLang) ? 1 : 0;
  }
  auto it = qualifiers.insert(qualifiers.begin() + static_cast<std::ptrdiff_t>(pos), std::move(q));
  Node& added = *it;
  SyncQualifierBits();
  return added;
}

bool Node::RemoveQualifier(const QName* n) {
  for (auto it = qualifiers.begin(); it != qualifiers.end(); ++it) {
    if (it->name == n) {
      qualifiers.erase(it);
      SyncQualifierBits();
      return true;
    }
  }
  return false;
}

void Node::SyncQualifierBits() {
  const WellKnown& k = Known();
  options &= ~(kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType);
  if (!qualifiers.empty()) options |= kXMP_PropHasQualifiers;
  for (const Node& q : qualifiers) {
    if (q.name == k.xmlLang) options |= kXMP_PropHasLang;
    if (q.name == k.rdfType) options |= kXMP_PropHasType;
  }
}

}  // namespace xmptk
