#include "core/XMPNode.h"

#include <unordered_map>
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

void Node::SetQualifiers(std::vector<QualifierValue> list) {
  constexpr size_t kScanLimit = 16;
  if (qualifiers.size() + list.size() < kScanLimit) {
    for (QualifierValue& q : list) SetQualifier(q.name, std::move(q.value), q.options);
    return;
  }
  // Position of the first qualifier of each name, as FindQualifier would
  // find it. xml:lang and rdf:type go through SetQualifier, which may insert
  // them in front; the positions are then recomputed.
  const WellKnown& k = Known();
  std::unordered_map<const QName*, size_t> position;
  bool positionsValid = false;
  bool added = false;
  for (QualifierValue& q : list) {
    if (q.name == k.xmlLang || q.name == k.rdfType) {
      const size_t before = qualifiers.size();
      SetQualifier(q.name, std::move(q.value), q.options);
      if (qualifiers.size() != before) positionsValid = false;
      continue;
    }
    if (!positionsValid) {
      position.clear();
      for (size_t i = 0; i < qualifiers.size(); ++i) position.emplace(qualifiers[i].name, i);
      positionsValid = true;
    }
    auto found = position.find(q.name);
    if (found != position.end()) {
      Node& existing = qualifiers[found->second];
      existing.value = std::move(q.value);
      existing.children.clear();
      existing.options = (q.options & kFormBits) | kXMP_PropIsQualifier |
                         (existing.options & (kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType));
      continue;
    }
    position.emplace(q.name, qualifiers.size());
    qualifiers.emplace_back(q.name, (q.options & kFormBits) | kXMP_PropIsQualifier);
    qualifiers.back().value = std::move(q.value);
    added = true;
  }
  // SetQualifier brings the bits in step after each qualifier it adds.
  if (added) SyncQualifierBits();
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
