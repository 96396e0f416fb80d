#ifndef XMPTOOLKIT_CORE_XMPNODE_H
#define XMPTOOLKIT_CORE_XMPNODE_H

// The node model of a metadata tree.
//
// A tree is a root node whose children are schema nodes (one per namespace,
// option kXMP_SchemaNode, name = the namespace with an empty local name);
// below them are properties. Children are held by value in contiguous lists:
// index access in O(1), and a struct's fields are found by a linear scan
// comparing interned name pointers. Array items have a null name.
//
// Qualifiers are kept with xml:lang first and rdf:type second. The option
// bits kXMP_PropHasQualifiers, kXMP_PropHasLang and kXMP_PropHasType of a
// node always match its qualifier list; kXMP_PropIsQualifier is set on every
// qualifier node.
//
// Storage. A node is 56 bytes: its value is a 16-byte text handle (a text of
// up to 15 bytes inside it, else pointer and length), its children a list
// handle (pointer, size, capacity), its qualifiers, which few nodes have, a
// pointer that is null when there are none. What parsing produces (values and
// child arrays, each array allocated once at its final size) lives in the
// tree's arena (NodeArena, one per XMPMetaImpl); everything else is held by
// the node: short texts in the handle, the rest on the heap. A text or list
// that changes after parsing leaves the arena, so the arena only holds what
// the packet held, and its garbage is bounded by the packet's size. Copying a
// node always copies into storage of the copy: a copy never refers into
// another tree's arena. Moving a node keeps its heap and arena storage, so
// nodes are only moved within one tree (every transfer between trees is a
// copy); a short text moves with its handle, so a pointer into a value holds
// only while its node stays in place (until its list next changes).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Namespaces.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

struct Node;

// Storage for the texts and child arrays of one parsed tree, freed with the
// tree. Blocks grow geometrically; nothing is freed before the arena is.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() { Release(); }

  // Uninitialized, aligned for a Node.
  void* Allocate(size_t bytes);
  // A NUL-terminated copy of text.
  const char* CopyText(const char* text, size_t size);
  void Swap(NodeArena& other) noexcept {
    std::swap(m_last, other.m_last);
    std::swap(m_next, other.m_next);
    std::swap(m_end, other.m_end);
  }

 private:
  struct Block {
    Block* previous;
    size_t size;
  };
  // bytes at m_next, in a new block when the current one lacks them.
  void* Take(size_t bytes);
  void Release();
  Block* m_last = nullptr;
  char* m_next = nullptr;
  char* m_end = nullptr;
};

// A node's value: UTF-8 text, NUL-terminated. A text assigned or copied is
// held inside the handle itself when it has up to kInline bytes (most values
// are numbers, short names and flags, and copying a tree of them then
// allocates nothing), else owned on the heap; a text the parser refers to
// stays in the tree's arena, whatever its length.
//
// The 16 bytes are either the inline text, its NUL and a last byte holding
// kInline - size (so a text of exactly kInline bytes ends in the NUL that
// this byte then is), or a pointer, a 32-bit size and a last byte holding
// kArena or kHeap. data() of an inline text points into the handle: it
// moves when the handle moves (a list growing moves its nodes).
class NodeText {
 public:
  static constexpr size_t kInline = 15;

  NodeText() { SetEmpty(); }
  NodeText(const NodeText& other) {
    if (!other.IsInline()) {
      SetEmpty();
      Assign(other.data(), other.size());
    } else {
      std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
  }
  NodeText(NodeText&& other) noexcept {
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.SetEmpty();
  }
  ~NodeText() { Free(); }
  NodeText& operator=(const NodeText& other) {
    if (this != &other) {
      if (!other.IsInline()) {
        Assign(other.data(), other.size());
      } else {
        Free();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
      }
    }
    return *this;
  }
  NodeText& operator=(NodeText&& other) noexcept {
    if (this != &other) {
      Free();
      std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
      other.SetEmpty();
    }
    return *this;
  }
  NodeText& operator=(std::string_view text) {
    Assign(text.data(), text.size());
    return *this;
  }
  NodeText& operator=(const std::string& text) { return *this = std::string_view(text); }
  NodeText& operator=(const char* text) { return *this = std::string_view(text); }

  const char* data() const { return IsInline() ? m_bytes : Pointer(); }
  const char* c_str() const { return data(); }
  size_t size() const { return IsInline() ? kInline - Kind() : OutOfLineSize(); }
  bool empty() const { return size() == 0; }
  operator std::string_view() const { return view(); }
  std::string_view view() const {
    if (IsInline()) return std::string_view(m_bytes, kInline - Kind());
    return std::string_view(Pointer(), OutOfLineSize());
  }

  void assign(const char* text, size_t size) { Assign(text, size); }
  void clear() {
    Free();
    SetEmpty();
  }
  // Refers to NUL-terminated text in the tree's arena (parsing).
  void Refer(const char* text, size_t size) {
    const uint32_t checked = CheckedSize(size);
    Free();
    SetOutOfLine(text, checked, kArena);
  }

  friend bool operator==(const NodeText& a, const NodeText& b) { return a.view() == b.view(); }
  friend bool operator!=(const NodeText& a, const NodeText& b) { return a.view() != b.view(); }
  friend bool operator==(const NodeText& a, std::string_view b) { return a.view() == b; }
  friend bool operator!=(const NodeText& a, std::string_view b) { return a.view() != b; }
  friend bool operator==(std::string_view a, const NodeText& b) { return a == b.view(); }
  friend bool operator!=(std::string_view a, const NodeText& b) { return a != b.view(); }
  friend bool operator==(const NodeText& a, const char* b) { return a.view() == b; }
  friend bool operator!=(const NodeText& a, const char* b) { return a.view() != b; }

 private:
  // Values of the last byte of an out-of-line text; inline ones are 0..kInline.
  static constexpr unsigned char kArena = 0x80;
  static constexpr unsigned char kHeap = 0x81;
  static constexpr size_t kSizeOffset = sizeof(const char*);

  unsigned char Kind() const { return static_cast<unsigned char>(m_bytes[kInline]); }
  bool IsInline() const { return Kind() <= kInline; }
  const char* Pointer() const {
    const char* pointer;
    std::memcpy(&pointer, m_bytes, sizeof pointer);
    return pointer;
  }
  uint32_t OutOfLineSize() const {
    uint32_t size;
    std::memcpy(&size, m_bytes + kSizeOffset, sizeof size);
    return size;
  }
  void SetEmpty() {
    m_bytes[0] = 0;
    m_bytes[kInline] = static_cast<char>(kInline);
  }
  void SetOutOfLine(const char* text, uint32_t size, unsigned char kind) {
    std::memcpy(m_bytes, &text, sizeof text);
    std::memcpy(m_bytes + kSizeOffset, &size, sizeof size);
    m_bytes[kInline] = static_cast<char>(kind);
  }
  static uint32_t CheckedSize(size_t size) {
    if (size > kMaxSize) RefuseSize();
    return static_cast<uint32_t>(size);
  }
  static constexpr size_t kMaxSize = UINT32_MAX - 1;
  [[noreturn]] static void RefuseSize();
  void Assign(const char* text, size_t size);
  void Free() {
    if (Kind() == kHeap) delete[] Pointer();
  }
  alignas(const char*) char m_bytes[kInline + 1];
};
static_assert(sizeof(NodeText) == 16, "a node's value is a 16-byte handle");

// A contiguous list of nodes (children or qualifiers), with the members of
// std::vector the tree code uses. Its array is owned on the heap, or held by
// the tree's arena (parsing): growing an arena array moves it to the heap.
class NodeList {
 public:
  using value_type = Node;
  using iterator = Node*;
  using const_iterator = const Node*;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Node&;
  using const_reference = const Node&;

  NodeList() = default;
  NodeList(const NodeList& other) {
    if (other.m_size != 0) CopyFrom(other);
  }
  NodeList(NodeList&& other) noexcept : m_items(other.m_items), m_size(other.m_size), m_capacity(other.m_capacity) {
    other.m_items = nullptr;
    other.m_size = 0;
    other.m_capacity = 0;
  }
  // Most nodes are leaves: their lists have no storage to give back.
  ~NodeList() {
    if (m_items != nullptr) Destroy();
  }
  NodeList& operator=(const NodeList& other);
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      NodeList moved(std::move(other));
      swap(moved);
    }
    return *this;
  }

  Node* begin() { return m_items; }
  Node* end();
  const Node* begin() const { return m_items; }
  const Node* end() const;
  Node* data() { return m_items; }
  const Node* data() const { return m_items; }
  size_t size() const { return m_size; }
  size_t capacity() const { return m_capacity & ~kInArena; }
  bool empty() const { return m_size == 0; }
  Node& operator[](size_t i);
  const Node& operator[](size_t i) const;
  Node& front() { return *m_items; }
  const Node& front() const { return *m_items; }
  Node& back();
  const Node& back() const;

  template <class... Args>
  Node& emplace_back(Args&&... args);
  void push_back(const Node& node);
  void push_back(Node&& node);
  void pop_back();
  void reserve(size_t capacity);
  void clear();
  Node* erase(const Node* position);
  Node* erase(const Node* first, const Node* last);
  Node* insert(const Node* position, Node&& node);
  Node* insert(const Node* position, const Node& node);
  void swap(NodeList& other) noexcept {
    std::swap(m_items, other.m_items);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
  }
  // Gives an empty list without storage an arena array of capacity nodes.
  void ReserveInArena(NodeArena& arena, size_t capacity);

 private:
  // Set in m_capacity when the array is the arena's.
  static constexpr uint32_t kInArena = 0x80000000u;
  void Grow(size_t capacity);
  // Fills an empty list with copies of other's nodes, in one array.
  void CopyFrom(const NodeList& other);
  void Destroy();
  Node* m_items = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

// The qualifiers of a node: a NodeList behind a pointer, so that the many
// nodes without qualifiers pay 8 bytes for them.
class QualifierList {
 public:
  using value_type = Node;
  using iterator = Node*;
  using const_iterator = const Node*;

  QualifierList() = default;
  QualifierList(const QualifierList& other)
      : m_list(other.m_list && !other.m_list->empty() ? std::make_unique<NodeList>(*other.m_list) : nullptr) {}
  QualifierList(QualifierList&&) noexcept = default;
  QualifierList& operator=(const QualifierList& other) {
    if (this != &other) {
      QualifierList copy(other);
      m_list.swap(copy.m_list);
    }
    return *this;
  }
  QualifierList& operator=(QualifierList&&) noexcept = default;
  ~QualifierList() = default;

  Node* begin() { return m_list ? m_list->begin() : nullptr; }
  Node* end() { return m_list ? m_list->end() : nullptr; }
  const Node* begin() const { return m_list ? m_list->begin() : nullptr; }
  const Node* end() const { return m_list ? m_list->end() : nullptr; }
  Node* data() { return begin(); }
  const Node* data() const { return begin(); }
  size_t size() const { return m_list ? m_list->size() : 0; }
  bool empty() const { return !m_list || m_list->empty(); }
  Node& operator[](size_t i) { return (*m_list)[i]; }
  const Node& operator[](size_t i) const { return (*m_list)[i]; }
  Node& front() { return m_list->front(); }
  const Node& front() const { return m_list->front(); }
  Node& back() { return m_list->back(); }
  const Node& back() const { return m_list->back(); }

  template <class... Args>
  Node& emplace_back(Args&&... args) {
    return List().emplace_back(std::forward<Args>(args)...);
  }
  void push_back(const Node& node);
  void push_back(Node&& node);
  void reserve(size_t capacity) { List().reserve(capacity); }
  void clear() { m_list.reset(); }
  Node* erase(const Node* position) { return m_list->erase(position); }
  Node* erase(const Node* first, const Node* last) { return first == last ? const_cast<Node*>(first) : m_list->erase(first, last); }
  Node* insert(const Node* position, Node&& node);
  Node* insert(const Node* position, const Node& node);
  void swap(QualifierList& other) noexcept { m_list.swap(other.m_list); }

 private:
  NodeList& List() {
    if (!m_list) m_list = std::make_unique<NodeList>();
    return *m_list;
  }
  std::unique_ptr<NodeList> m_list;
};

struct Node {
  const QName* name = nullptr;  // null for array items
  XMP_OptionBits options = 0;
  NodeText value;
  NodeList children;
  QualifierList qualifiers;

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
  Node& SetQualifier(const QName* n, std::string_view v, XMP_OptionBits qualOptions = 0);
  // The same as SetQualifier for each entry in turn, in time linear in the
  // number of qualifiers (a parsed node may carry thousands).
  struct QualifierValue {
    const QName* name;
    std::string_view value;  // alive until the call returns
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

static_assert(sizeof(Node) <= 56, "nodes are held by value in their thousands");

// Bits that describe a node's own form (as opposed to its qualifier bits).
constexpr XMP_OptionBits kFormBits = kXMP_PropValueIsURI | kXMP_PropCompositeMask;

inline Node* NodeList::end() { return m_items + m_size; }
inline const Node* NodeList::end() const { return m_items + m_size; }
inline Node& NodeList::operator[](size_t i) { return m_items[i]; }
inline const Node& NodeList::operator[](size_t i) const { return m_items[i]; }
inline Node& NodeList::back() { return m_items[m_size - 1]; }
inline const Node& NodeList::back() const { return m_items[m_size - 1]; }

template <class... Args>
Node& NodeList::emplace_back(Args&&... args) {
  Node* added;
  if (m_size == capacity()) {
    // Built first: the arguments may refer into this list.
    Node node(std::forward<Args>(args)...);
    Grow(m_size == 0 ? 4 : size_t(m_size) * 2);
    added = new (m_items + m_size) Node(std::move(node));
  } else {
    added = new (m_items + m_size) Node(std::forward<Args>(args)...);
  }
  ++m_size;
  return *added;
}

}  // namespace xmptk

#endif
