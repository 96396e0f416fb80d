/*
 * Implements the storage under a metadata tree and the upkeep of qualifiers. NodeArena hands out
 * memory from a chain of blocks and frees it all at once; NodeText and NodeList refer to that
 * memory until a change moves them to storage of their own. The tag in a handle's last byte, or
 * the top bit of a list's capacity, decides who frees what. The qualifier methods sit on these
 * lists and finish by bringing the node's option bits in line with them.
 */
#include "core/XMPNode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/LargePages.h"

namespace xmptk {

namespace {
constexpr size_t kFirstBlock = size_t(16) << 10;
// Blocks of this size are single huge pages.
constexpr size_t kLargestBlock = kLargePage;
constexpr size_t kAlign = alignof(Node);

// The mask works because an alignment is a power of two: with 8, a size of 17 gives (17 + 7) & ~7
// = 24.
size_t RoundUp(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

// NodeArena

void* NodeArena::Allocate(size_t bytes) {
  // CopyText can leave m_next at any byte. With an alignment of 8, an address 3 past a boundary
  // needs 5 bytes; the outer remainder turns 8 into 0 for one already aligned.
  const size_t padding = (kAlign - reinterpret_cast<uintptr_t>(m_next) % kAlign) % kAlign;
  m_next = static_cast<size_t>(m_end - m_next) >= padding ? m_next + padding : m_end;  // at m_end: a new block
  // Zero bytes count as one, since Take would find room for nothing even in an arena without
  // blocks and return null.
  return Take(bytes == 0 ? 1 : bytes);
}

const char* NodeArena::CopyText(const char* text, size_t size) {
  // Texts need no alignment: they are packed.
  char* copy = static_cast<char*>(Take(size + 1));
  std::memcpy(copy, text, size);
  copy[size] = 0;
  return copy;
}

void* NodeArena::Take(size_t bytes) {
  if (static_cast<size_t>(m_end - m_next) < bytes) {
    // Blocks double up to a bound; a request above it gets a block of its own.
    const size_t header = RoundUp(sizeof(Block));
    size_t size = m_last == nullptr ? kFirstBlock : std::min(m_last->size * 2, kLargestBlock);
    if (size < bytes + header) size = RoundUp(bytes + header);
    Block* block =
        static_cast<Block*>(size >= kLargePage ? AllocateLargeBlock(size) : ::operator new(size));
    // Members change only once the block exists, so a throwing operator new leaves the arena as it
    // was. What was left of the previous block is not used again.
    block->previous = m_last;
    block->size = size;
    m_last = block;
    m_next = reinterpret_cast<char*>(block) + header;
    m_end = reinterpret_cast<char*>(block) + size;
  }
  void* result = m_next;
  m_next += bytes;
  return result;
}

void NodeArena::Release() {
  while (m_last != nullptr) {
    // The link lies inside the block, so it is read before the block is freed.
    Block* previous = m_last->previous;
    // Must be the same size test as in Take, so that each block goes back to the allocator it came
    // from.
    if (m_last->size >= kLargePage) {
      FreeLargeBlock(m_last, m_last->size);
    } else {
      ::operator delete(m_last);
    }
    m_last = previous;
  }
  m_next = m_end = nullptr;
}

// NodeText

void NodeText::RefuseSize() { throw XMP_Error(kXMPErr_BadParam, "Value longer than 4 GiB"); }

void NodeText::Assign(const char* text, size_t size) {
  if (size <= kInline) {
    // Through a copy: text may lie in this value's own bytes or heap block.
    char bytes[kInline + 1] = {};
    std::memcpy(bytes, text, size);
    bytes[size] = 0;
    // For "abc" this stores 12, from which size() gets back 15 - 12 = 3.
    bytes[kInline] = static_cast<char>(kInline - size);
    Free();
    std::memcpy(m_bytes, bytes, sizeof m_bytes);
    return;
  }
  // The size check and the allocation can throw, so both come before Free: a failure keeps the old
  // value.
  const uint32_t checked = CheckedSize(size);
  char* copy = new char[size + 1];
  std::memcpy(copy, text, size);  // before freeing: text may be this value
  copy[size] = 0;
  Free();
  SetOutOfLine(copy, checked, kHeap);
}

// NodeList

void NodeList::CopyFrom(const NodeList& other) {
  Grow(other.m_size);
  try {
    for (const Node& node : other) {
      new (m_items + m_size) Node(node);
      // Counts finished copies only, so that Destroy runs no destructor on raw memory.
      ++m_size;
    }
  } catch (...) {
    // A constructor that throws runs no destructor: give back what was copied.
    Destroy();
    throw;
  }
}

NodeList& NodeList::operator=(const NodeList& other) {
  if (this != &other) {
    // If a copy throws, this list is unchanged. Other may also lie inside one of this list's own
    // nodes, which are destroyed only after the swap.
    NodeList copy(other);
    swap(copy);
  }
  return *this;
}

void NodeList::Grow(size_t capacity) {
  // The limit, 1073741823 nodes, keeps the kInArena bit of a heap capacity clear.
  if (capacity > (kInArena - 1) / 2) throw XMP_Error(kXMPErr_BadParam, "Too many children");
  Node* items = static_cast<Node*>(::operator new(capacity * sizeof(Node)));
  // Inline texts change address here, so pointers to the nodes or into such values no longer hold.
  for (uint32_t i = 0; i < m_size; ++i) {
    new (items + i) Node(std::move(m_items[i]));
    m_items[i].~Node();
  }
  // An arena array is left to its arena. The plain capacity stored below clears the flag, which
  // marks the new array as the list's own.
  if (m_items != nullptr && (m_capacity & kInArena) == 0) ::operator delete(m_items);
  m_items = items;
  m_capacity = static_cast<uint32_t>(capacity);
}

void NodeList::Destroy() {
  clear();
  if ((m_capacity & kInArena) == 0) ::operator delete(m_items);
  m_items = nullptr;
  m_capacity = 0;
}

void NodeList::ReserveInArena(NodeArena& arena, size_t capacity) {
  if (m_items != nullptr || capacity == 0) return;
  if (capacity > kInArena - 1) throw XMP_Error(kXMPErr_BadParam, "Too many children");
  m_items = static_cast<Node*>(arena.Allocate(capacity * sizeof(Node)));
  // A capacity of 3 is stored as 0x80000003, and capacity() masks the flag off again.
  m_capacity = static_cast<uint32_t>(capacity) | kInArena;
}

void NodeList::push_back(const Node& node) { emplace_back(node); }
void NodeList::push_back(Node&& node) { emplace_back(std::move(node)); }

void NodeList::pop_back() {
  // The list must not be empty, or the unsigned size would wrap.
  --m_size;
  m_items[m_size].~Node();
}

void NodeList::reserve(size_t capacity) {
  if (capacity > this->capacity()) Grow(capacity);
}

void NodeList::clear() {
  for (uint32_t i = m_size; i-- > 0;) m_items[i].~Node();
  m_size = 0;
}

Node* NodeList::erase(const Node* position) { return erase(position, position + 1); }

Node* NodeList::erase(const Node* first, const Node* last) {
  Node* from = const_cast<Node*>(first);
  const size_t count = static_cast<size_t>(last - first);
  if (count == 0) return from;
  // Closes the gap by moving the tail down, then destroys the leftover slots at the end. Erasing
  // indexes 1 and 2 of five nodes moves 3 and 4 to 1 and 2 and pops two.
  std::move(from + count, end(), from);
  for (size_t i = 0; i < count; ++i) pop_back();
  return from;
}

Node* NodeList::insert(const Node* position, Node&& node) {
  // Taken as an index because appending may move the array and leave position dangling.
  const size_t index = static_cast<size_t>(position - m_items);
  emplace_back(std::move(node));
  // Brings the appended node into place: A B C N with index 1 becomes A N B C.
  std::rotate(m_items + index, m_items + m_size - 1, m_items + m_size);
  return m_items + index;
}

Node* NodeList::insert(const Node* position, const Node& node) { return insert(position, Node(node)); }

// QualifierList

void QualifierList::push_back(const Node& node) { List().push_back(node); }
void QualifierList::push_back(Node&& node) { List().push_back(std::move(node)); }

Node* QualifierList::insert(const Node* position, Node&& node) {
  // Without a list begin() is null, so position carries no information and the node becomes the
  // first.
  if (!m_list) {
    List().push_back(std::move(node));
    return m_list->begin();
  }
  return m_list->insert(position, std::move(node));
}

Node* QualifierList::insert(const Node* position, const Node& node) { return insert(position, Node(node)); }

// Node

Node& Node::SetQualifier(const QName* n, std::string_view v, XMP_OptionBits qualOptions) {
  if (Node* existing = FindQualifier(n)) {
    existing->value = v;
    existing->children.clear();
    // The existing node keeps its own qualifiers, so the three bits that describe them stay while
    // the form bits are replaced.
    existing->options = (qualOptions & kFormBits) | kXMP_PropIsQualifier |
                        (existing->options & (kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType));
    return *existing;
  }
  const WellKnown& k = Known();
  Node q(n, (qualOptions & kFormBits) | kXMP_PropIsQualifier);
  q.value = v;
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
  // Short lists take the plain scan per entry; 5 present and 11 new make 16 and go through the
  // map.
  if (qualifiers.size() + list.size() < kScanLimit) {
    for (QualifierValue& q : list) SetQualifier(q.name, q.value, q.options);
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
      SetQualifier(q.name, q.value, q.options);
      // Replacing moves nothing, so only an insertion outdates the map. Each of the two names can
      // be inserted just once, which bounds the rebuilds and keeps the time linear.
      if (qualifiers.size() != before) positionsValid = false;
      continue;
    }
    if (!positionsValid) {
      position.clear();
      // emplace ignores a name already in the map, so the first of several equal names wins.
      for (size_t i = 0; i < qualifiers.size(); ++i) position.emplace(qualifiers[i].name, i);
      positionsValid = true;
    }
    auto found = position.find(q.name);
    if (found != position.end()) {
      Node& existing = qualifiers[found->second];
      existing.value = q.value;
      existing.children.clear();
      existing.options = (q.options & kFormBits) | kXMP_PropIsQualifier |
                         (existing.options & (kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType));
      continue;
    }
    // Records the index the next line fills, so a later entry of the same name replaces this
    // value.
    position.emplace(q.name, qualifiers.size());
    qualifiers.emplace_back(q.name, (q.options & kFormBits) | kXMP_PropIsQualifier);
    qualifiers.back().value = q.value;
    added = true;
  }
  // SetQualifier brings the bits in step after each qualifier it adds.
  if (added) SyncQualifierBits();
}

bool Node::RemoveQualifier(const QName* n) {
  for (auto it = qualifiers.begin(); it != qualifiers.end(); ++it) {
    if (it->name == n) {
      // The erase invalidates the iterator, so the loop ends here, with only the first match
      // removed.
      qualifiers.erase(it);
      SyncQualifierBits();
      return true;
    }
  }
  return false;
}

void Node::SyncQualifierBits() {
  const WellKnown& k = Known();
  // Cleared first so that bits of removed qualifiers do not linger; the form bits and
  // kXMP_PropIsQualifier are untouched.
  options &= ~(kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType);
  if (!qualifiers.empty()) options |= kXMP_PropHasQualifiers;
  for (const Node& q : qualifiers) {
    if (q.name == k.xmlLang) options |= kXMP_PropHasLang;
    if (q.name == k.rdfType) options |= kXMP_PropHasType;
  }
}

}  // namespace xmptk
