#ifndef XMPTOOLKIT_CORE_XMPMETAIMPL_H
#define XMPTOOLKIT_CORE_XMPMETAIMPL_H

// The library-side object behind an XMPMetaRef: a reference-counted tree.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>

#include "core/XMPNode.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

struct XMPMetaImpl {
  std::atomic<long> refCount{1};
  // The texts and child arrays of the parsed nodes (see XMPNode.h); declared
  // before root, which it outlives. Nodes only leave this tree by copy.
  NodeArena arena;
  Node root;          // children: schema nodes
  std::string about;  // rdf:about of the packet ("" normally)
  // Implicit namespaces the nodes may name. Only grows while the tree lives
  // (a pin outlives the nodes that needed it); nodes copied in from another
  // tree come with that tree's pins.
  NamespacePins pins;
  // What the serializer expects to write for this tree, so that it can size
  // a new output string once: the size of the packet the tree was parsed
  // from, and of the tree's last serialized text (a hint only: edits since
  // then are not counted, and an output that outgrows it simply grows).
  size_t parsedSize = 0;
  mutable std::atomic<size_t> serializedSize{0};

  size_t ExpectedOutputSize() const {
    const size_t last = serializedSize.load(std::memory_order_relaxed);
    // Written out in full, a packet read from compact RDF/XML grows by up
    // to about half (indentation, one element per line, end tags); a room
    // left unused is address space, not memory.
    return std::max(last + last / 8, parsedSize * 2);
  }

  Node* FindSchema(const Namespace* ns) {
    for (Node& s : root.children)
      if (s.name->ns == ns) return &s;
    return nullptr;
  }
  Node& FindOrAddSchema(const Namespace* ns) {
    if (Node* s = FindSchema(ns)) return *s;
    root.children.emplace_back(InternName(ns, ""), kXMP_SchemaNode);
    return root.children.back();
  }
  // Removes every property, and the arena with the nodes that used it.
  void Clear() {
    root.children.clear();
    about.clear();
    parsedSize = 0;
    serializedSize.store(0, std::memory_order_relaxed);
    NodeArena released;
    arena.Swap(released);
  }
  // Drops schema nodes left without properties.
  void PruneEmptySchemas() {
    for (size_t i = root.children.size(); i-- > 0;)
      if (root.children[i].children.empty()) root.children.erase(root.children.begin() + static_cast<std::ptrdiff_t>(i));
  }
};

inline XMPMetaImpl* MetaFromRef(XMPMetaRef ref) {
  if (ref == nullptr) throw XMP_Error(kXMPErr_BadObject, "Null XMPMeta object");
  return reinterpret_cast<XMPMetaImpl*>(ref);
}
inline XMPMetaRef RefFromMeta(XMPMetaImpl* meta) { return reinterpret_cast<XMPMetaRef>(meta); }

}  // namespace xmptk

#endif
