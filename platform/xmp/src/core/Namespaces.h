#ifndef XMPTOOLKIT_CORE_NAMESPACES_H
#define XMPTOOLKIT_CORE_NAMESPACES_H

// The process-wide namespace registry and the interned qualified names every
// node refers to. Names are compared by pointer.
//
// Two kinds of entry:
// - Registered namespaces (the standard ones, those a caller registers, and
//   every namespace a caller looks up by URI or prefix) are permanent: their
//   pointers stay valid for the life of the process.
// - Namespaces first seen while parsing a packet are implicit: they are
//   pinned by the trees that hold them (NamespacePins) and leave the registry,
//   with their names, when the last such tree is gone. So a long-running
//   reader of untrusted packets keeps the registry at the size of what it
//   holds, not of everything it ever read. A caller asking for an implicit
//   namespace (by URI, by prefix, or registering it) makes it permanent.
// The same holds for the names of permanent namespaces once the registry
// holds 65,536 names: a name first seen while parsing is then pinned by the
// trees that hold it and leaves the registry with the last of them, unless a
// caller has asked for it (a path, a field name) in the meantime, which makes
// it permanent. So packets full of names no caller ever asks for grow the
// registry by some 16 MB at most, while the names a workload's packets share
// are found without a lock.
//
// Lookups, insertions, pins and releases lock; reading a Namespace or QName
// one holds (permanent, or pinned by a tree in use) needs no lock.
//
// When a suggested prefix belongs to another URI, the namespace gets
// "prefix_N_" with N taken from a counter kept per base prefix, so choosing
// costs constant amortized time however many URIs compete for one prefix.

#include <string>
#include <string_view>
#include <unordered_set>

namespace xmptk {

struct Namespace {
  std::string uri;
  std::string prefix;  // without the ":"
};

// A namespace plus a local name; one object per distinct pair.
struct QName {
  const Namespace* ns;
  std::string local;
  std::string qualified;  // prefix ":" local
};

// The implicit namespaces, and the implicit names of permanent namespaces,
// a tree (or an iterator over one) keeps alive. Permanent entries need no
// pin and are not listed.
class NamespacePins {
 public:
  NamespacePins() = default;
  NamespacePins(const NamespacePins&) = delete;
  NamespacePins& operator=(const NamespacePins&) = delete;
  ~NamespacePins();

  // Pins everything other pins, for nodes copied out of other's tree.
  void Adopt(const NamespacePins& other);
  // Exchanges the pin sets, with the trees' contents.
  void Swap(NamespacePins& other) {
    m_pinned.swap(other.m_pinned);
    m_names.swap(other.m_names);
  }
  size_t Count() const { return m_pinned.size(); }

 private:
  friend class Registry;
  std::unordered_set<const Namespace*> m_pinned;
  std::unordered_set<const QName*> m_names;
};

// Nulls when not registered. A namespace found is permanent from then on.
const Namespace* FindNamespaceByURI(std::string_view uri);
const Namespace* FindNamespaceByPrefix(std::string_view prefix);

// Registers uri under suggestedPrefix, or under a derived unique prefix when
// that prefix belongs to another URI; an already registered URI keeps its
// prefix. *tookSuggested tells whether the suggested prefix is the one in
// use. Raises kXMPErr_BadSchema / kXMPErr_BadParam for an empty URI or a
// prefix that is no XML name.
const Namespace* RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix, bool* tookSuggested);

// The parser's registration: finds uri, or adds it as an implicit namespace
// under suggestedPrefix (or a derived one); an implicit result is pinned in
// pins. The caller has checked that uri is not empty and the prefix is an
// XML name.
const Namespace* RegisterParsedNamespace(std::string_view uri, std::string_view suggestedPrefix,
                                         NamespacePins* pins);

// The interned name of (ns, local); ns is permanent or pinned by the caller.
// The name is permanent from then on.
const QName* InternName(const Namespace* ns, std::string_view local);
// The parser's form: a name of a permanent namespace that is not permanent
// yet is pinned in pins instead (a name of an implicit namespace lives as
// long as its namespace, which pins already holds).
const QName* InternParsedName(const Namespace* ns, std::string_view local, NamespacePins* pins);
// The interned name of "prefix:local"; null when the prefix is unknown. The
// caller has checked the syntax. Makes the namespace permanent.
const QName* FindQualifiedName(std::string_view qualified);

// Registry size, for tests and benchmarks of its bounds.
struct RegistryCounts {
  size_t namespaces;  // permanent and implicit
  size_t implicit;
  size_t names;       // interned qualified names
};
RegistryCounts CountRegistry();

// Frequently used names and namespaces, set up with the standard registry.
struct WellKnown {
  const Namespace* rdf;
  const Namespace* xml;
  const Namespace* x;
  const QName* xmlLang;
  const QName* rdfType;
  const QName* rdfValue;
};
const WellKnown& Known();

// True when s is an XML NCName (ASCII letters, digits, '_', '-', '.' and any
// non-ASCII byte; no leading digit, '-' or '.').
bool IsXMLName(std::string_view s);

}  // namespace xmptk

#endif
