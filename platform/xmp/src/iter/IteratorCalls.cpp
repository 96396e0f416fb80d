// C-boundary functions of TXMPIterator. An iterator is a snapshot taken at
// construction (see TXMPIterator.h): a flat list of the visited nodes in
// document order, each knowing where its subtree and its siblings end so that
// Skip is O(1).

#include <atomic>
#include <string>
#include <vector>

#include "core/Namespaces.h"
#include "core/ResultGuard.h"
#include "core/XMPMetaImpl.h"
#include "core/XPath.h"
#include "xmptoolkit/WXMP_Calls.h"

using namespace xmptk;

namespace {

// One visited node, copied out of the tree except for ns, which stays a raw pointer kept valid by
// the iterator's pins.
struct Entry {
  const Namespace* ns;
  std::string path;
  std::string value;
  XMP_OptionBits options;
  // Both ends are indexes into entries. For a property a with items a[1] and a[2], followed by a
  // last property b, at indexes 1 to 4, a has subtreeEnd 4 and siblingsEnd 5, while a[1] has 2 and
  // 4.
  size_t subtreeEnd;   // index after this node's descendants
  size_t siblingsEnd;  // index after the last sibling's descendants
};

// The entries are filled once by the constructor call; afterwards only the count and the two
// positions change.
struct IteratorImpl {
  std::atomic<long> refCount{1};
  std::vector<Entry> entries;
  size_t next = 0;
  // SIZE_MAX means that Next has not returned an entry yet, which Skip reports as an error.
  size_t lastReturned = SIZE_MAX;
  NamespacePins pins;  // the entries' namespaces outlive the tree
};

// Fills the entries depth first: Add records a node and calls AddBelow for what is under it, which
// calls Add again for each qualifier and child. Parents therefore precede their descendants.
class SnapshotBuilder {
 public:
  SnapshotBuilder(IteratorImpl* it, XMP_OptionBits options) : m_it(*it), m_options(options) {}

  // Adds node (unless hidden by the options) and its descendants.
  void Add(const Namespace* ns, const Node& node, const std::string& path, const std::string& leaf,
           size_t siblingsEndSlot) {
    // With kXMP_IterJustLeafNodes an empty struct or array is hidden too. Hiding affects only the
    // node's own entry; its descendants are still visited.
    const bool visible = !((m_options & kXMP_IterJustLeafNodes) && (!node.children.empty() || node.IsStruct() ||
                                                                    node.IsArray() || (node.options & kXMP_SchemaNode)));
    size_t self = SIZE_MAX;
    if (visible) {
      // The index is kept, not a reference, because entries added further down can reallocate the
      // vector.
      self = m_it.entries.size();
      m_it.entries.push_back(Entry{ns, (m_options & kXMP_IterJustLeafName) ? leaf : path,
                                   (node.options & kXMP_SchemaNode) ? std::string() : std::string(node.value), node.options, 0,
                                   siblingsEndSlot});
    }
    // With kXMP_IterJustChildren the constructor calls AddBelow on the starting node itself, and
    // this test stops the walk one level down.
    if (!(m_options & kXMP_IterJustChildren)) AddBelow(ns, node, path, true);
    // The end is known only once all descendants are in; for a node without any it is self + 1.
    if (self != SIZE_MAX) m_it.entries[self].subtreeEnd = m_it.entries.size();
  }

  // Adds node's qualifiers (when wanted) and children.
  void AddBelow(const Namespace* ns, const Node& node, const std::string& path, bool withQualifiers) {
    // Qualifiers and children form one sibling group, so skipping siblings from a qualifier passes
    // over the children as well.
    const size_t groupStart = m_it.entries.size();
    if (withQualifiers && !(m_options & kXMP_IterOmitQualifiers)) {
      for (const Node& q : node.qualifiers) {
        const std::string leaf = "?" + q.name->qualified;
        Add(ns, q, path + "/" + leaf, leaf, 0);
      }
    }
    size_t index = 0;
    for (const Node& c : node.children) {
      ++index;
      std::string leaf;
      std::string full;
      if (node.options & kXMP_SchemaNode) {
        leaf = c.name->qualified;
        // A schema node adds nothing to the path, so a top-level property starts its own. Array
        // items have no name and attach without a slash, as in "dc:title[1]"; struct fields follow
        // one.
        full = leaf;
      } else if (c.name == nullptr) {
        leaf = "[" + std::to_string(index) + "]";
        full = path + leaf;
      } else {
        leaf = c.name->qualified;
        full = path + "/" + leaf;
      }
      Add(ns, c, full, leaf, 0);
    }
    FixSiblings(groupStart);
  }

  // Every entry added since groupStart whose siblingsEnd is still unset and
  // that is a direct member of this group gets the group's end.
  void FixSiblings(size_t groupStart) {
    const size_t end = m_it.entries.size();
    // Stepping by subtreeEnd leaps over whatever is nested under a recorded entry, so those
    // entries keep the end of their own group.
    for (size_t i = groupStart; i < end; i = m_it.entries[i].subtreeEnd) {
      m_it.entries[i].siblingsEnd = end;
      // Stops the walk if an entry's end does not lie beyond the entry itself, which would
      // otherwise loop forever.
      if (m_it.entries[i].subtreeEnd <= i) break;
    }
  }

 private:
  IteratorImpl& m_it;
  XMP_OptionBits m_options;
};

// The canonical text of a parsed path and of its last step.
void PathTexts(const ParsedPath& path, std::string* full, std::string* leaf) {
  // Must build paths in the same form as AddBelow, since the children's paths are extended from
  // this one. The steps dc:title, index 1 and qualifier xml:lang give "dc:title[1]/?xml:lang" with
  // the leaf "?xml:lang".
  for (const PathStep& step : path.steps) {
    switch (step.kind) {
      case StepKind::Field:
        *leaf = step.name->qualified;
        if (!full->empty()) *full += '/';
        break;
      case StepKind::Qualifier:
        *leaf = "?" + step.name->qualified;
        *full += '/';
        break;
      case StepKind::Index:
        *leaf = "[" + std::to_string(step.index) + "]";
        break;
      case StepKind::Last:
        *leaf = "[last()]";
        break;
      case StepKind::LangSelector:
      case StepKind::FieldSelector:
        *leaf = "[" + step.name->qualified + "=\"" + step.text + "\"]";
        break;
    }
    *full += *leaf;
  }
}

IteratorImpl* IterFromRef(XMPIteratorRef ref) {
  if (ref == nullptr) throw XMP_Error(kXMPErr_BadObject, "Null XMPIterator object");
  return reinterpret_cast<IteratorImpl*>(ref);
}

void SetString(void* target, SetClientStringProc setter, std::string_view value) {
  if (target != nullptr && setter != nullptr) setter(target, value.data(), static_cast<XMP_StringLen>(value.size()));
}

}  // namespace

extern "C" {

void WXMPIterator_PropCTor_1(XMPMetaRef metaRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                             XMP_OptionBits options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(metaRef);
  IteratorImpl* it = new IteratorImpl();
  try {
    // Adopted before the first entry stores a Namespace pointer.
    it->pins.Adopt(meta->pins);
    SnapshotBuilder builder(it, options);
    const bool justChildren = (options & kXMP_IterJustChildren) != 0;
    const bool hasNS = schemaNS != nullptr && *schemaNS != 0;
    const bool hasPath = propName != nullptr && *propName != 0;
    if (!hasNS && hasPath) throw XMP_Error(kXMPErr_BadSchema, "A property path needs its schema namespace");
    if (!hasNS) {
      const size_t groupStart = it->entries.size();
      for (const Node& schema : meta->root.children) {
        if (justChildren) {
          // The size is read before the push, so the entry at index 0 gets subtreeEnd 1: it has no
          // descendants in the snapshot.
          it->entries.push_back(Entry{schema.name->ns, "", "", schema.options, it->entries.size() + 1, 0});
        } else {
          builder.Add(schema.name->ns, schema, "", "", 0);
        }
      }
      builder.FixSiblings(groupStart);
    } else if (!hasPath) {
      const Namespace* ns = SchemaFromURI(schemaNS);
      // A schema that is not in the tree is no error: the snapshot stays empty and the first Next
      // finds nothing. The same holds for a missing property below.
      if (const Node* schema = meta->FindSchema(ns)) {
        if (justChildren) {
          builder.AddBelow(ns, *schema, "", false);
        } else {
          builder.Add(ns, *schema, "", "", 0);
          // The starting node is the first member of the outermost group, so skipping its siblings
          // ends the iteration.
          builder.FixSiblings(0);
        }
      }
    } else {
      const ParsedPath path = ParsePath(schemaNS, propName);
      if (const Node* node = FindNode(*meta, path)) {
        std::string full, leaf;
        PathTexts(path, &full, &leaf);
        if (justChildren) {
          builder.AddBelow(path.schema, *node, full, false);
        } else {
          builder.Add(path.schema, *node, full, leaf, 0);
          builder.FixSiblings(0);
        }
      }
    }
  } catch (...) {
    // Until ptrResult is set nobody else knows the iterator, so a failure must free it here before
    // the exception goes on to become the result record.
    delete it;
    throw;
  }
  wResult->ptrResult = reinterpret_cast<XMPIteratorRef>(it);
  XMPTK_EXIT;
}

void WXMPIterator_IncrementRefCount_1(XMPIteratorRef ref) {
  if (ref != nullptr) ++reinterpret_cast<IteratorImpl*>(ref)->refCount;
}

void WXMPIterator_DecrementRefCount_1(XMPIteratorRef ref) {
  if (ref == nullptr) return;
  IteratorImpl* it = reinterpret_cast<IteratorImpl*>(ref);
  if (--it->refCount == 0) delete it;
}

void WXMPIterator_Next_1(XMPIteratorRef ref, void* ns, void* path, void* value, SetClientStringProc set,
                         XMP_OptionBits* options, WXMP_Result* wResult) {
  XMPTK_ENTER
  IteratorImpl* it = IterFromRef(ref);
  // Once the entries are used up the client's strings and options are left alone, and further
  // calls keep ending here.
  if (it->next < it->entries.size()) {
    const Entry& e = it->entries[it->next];
    SetString(ns, set, e.ns->uri);
    SetString(path, set, e.path);
    SetString(value, set, e.value);
    if (options) *options = e.options;
    // The position moves only after the strings are delivered, so an exception from a setter
    // leaves the same entry to be returned next.
    it->lastReturned = it->next;
    ++it->next;
    wResult->int32Result = 1;
  }
  XMPTK_EXIT;
}

void WXMPIterator_Skip_1(XMPIteratorRef ref, XMP_OptionBits options, WXMP_Result* wResult) {
  XMPTK_ENTER
  IteratorImpl* it = IterFromRef(ref);
  if (it->lastReturned == SIZE_MAX) throw XMP_Error(kXMPErr_BadIterPosition, "Skip before the first Next");
  const Entry& e = it->entries[it->lastReturned];
  // Skipping siblings wins when both bits are set.
  if (options & kXMP_IterSkipSiblings) {
    // max keeps a repeated skip from moving backwards: if skipping siblings set next to 5, a
    // following subtree skip with an end of 4 leaves it at 5.
    it->next = std::max(it->next, e.siblingsEnd);
  } else if (options & kXMP_IterSkipSubtree) {
    it->next = std::max(it->next, e.subtreeEnd);
  } else {
    throw XMP_Error(kXMPErr_BadOptions, "Skip needs kXMP_IterSkipSubtree or kXMP_IterSkipSiblings");
  }
  XMPTK_EXIT;
}

}  // extern "C"
