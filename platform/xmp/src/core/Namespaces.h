#ifndef XMPTOOLKIT_CORE_NAMESPACES_H
#define XMPTOOLKIT_CORE_NAMESPACES_H

// The process-wide namespace registry and the interned qualified names every
// node refers to. Entries are never removed or changed once made, so the
// pointers handed out stay valid for the life of the process and can be read
// without a lock; only lookups and insertions lock.

#include <string>
#include <string_view>

namespace xmptk {

struct Namespace {
  std::string uri;
  std::string prefix;  // without the ":"
};

// A namespace plus a local name; one object per distinct pair, so names are
// compared by pointer.
struct QName {
  const Namespace* ns;
  std::string local;
  std::string qualified;  // prefix ":" local
};

// Nulls when not registered.
const Namespace* FindNamespaceByURI(std::string_view uri);
const Namespace* FindNamespaceByPrefix(std::string_view prefix);

// Registers uri under suggestedPrefix, or under a derived unique prefix when
// that prefix belongs to another URI; an already registered URI keeps its
// prefix. *tookSuggested tells whether the suggested prefix is the one in
// use. Raises kXMPErr_BadSchema / kXMPErr_BadParam for an empty URI or a
// prefix that is no XML name.
const Namespace* RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix, bool* tookSuggested);

// The interned name of (ns, local).
const QName* InternName(const Namespace* ns, std::string_view local);
// The interned name of "prefix:local"; null when the prefix is unknown. The
// caller has checked the syntax.
const QName* FindQualifiedName(std::string_view qualified);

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
