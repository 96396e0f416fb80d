#ifndef XMPTOOLKIT_CORE_XPATH_H
#define XMPTOOLKIT_CORE_XPATH_H

// Property paths: parsing into steps and finding (or creating) their node.
//
//   path  := top ( '/' field | '/?' qualifier | '[' selector ']' )*
//   top   := qname | local          (a bare local name takes the schema's prefix)
//   selector := digits | 'last()' | qname '=' quoted-value
// An unregistered prefix raises kXMPErr_BadSchema, anything else malformed
// kXMPErr_BadXPath.

#include <string>
#include <string_view>
#include <vector>

#include "core/XMPMetaImpl.h"
#include "core/XMPNode.h"

namespace xmptk {

// Trees never get deeper than this (paths are limited to kMaxPathSteps and
// subtree copies are checked), so recursive walks stay shallow.
constexpr size_t kMaxPathSteps = 256;
constexpr size_t kMaxTreeDepth = 1024;

enum class StepKind { Field, Qualifier, Index, Last, LangSelector, FieldSelector };

struct PathStep {
  explicit PathStep(StepKind k) : kind(k) {}
  StepKind kind;
  const QName* name = nullptr;  // Field, Qualifier, FieldSelector
  XMP_Index index = 0;          // Index
  std::string text;             // LangSelector / FieldSelector value
};

struct ParsedPath {
  const Namespace* schema = nullptr;
  std::vector<PathStep> steps;  // steps[0] is the top-level Field
};

// schemaNS must be a registered URI (kXMPErr_BadSchema otherwise).
const Namespace* SchemaFromURI(const char* schemaNS);
ParsedPath ParsePath(const char* schemaNS, const char* path);
// Appends steps parsed from a relative path ("ns:f", "[3]", "?q") to parsed.
void AppendSteps(ParsedPath* parsed, std::string_view relative);

// Finds the node of a path; null when any step is missing.
Node* FindNode(XMPMetaImpl& meta, const ParsedPath& path);
// Finds or creates the node of a path: missing parents are made structs or
// unordered arrays as the next step needs; a missing leaf is created with
// leafForm bits. Raises kXMPErr_BadXPath where a step cannot be created or
// an existing node has the wrong form; nothing is created then.
Node* FindOrCreateNode(XMPMetaImpl& meta, const ParsedPath& path, XMP_OptionBits leafForm, bool* created = nullptr);
// Removes the node of a path (and an emptied schema); false when absent.
bool DeleteNode(XMPMetaImpl& meta, const ParsedPath& path);

// The language-insensitive match of xml:lang values.
bool LangEquals(std::string_view a, std::string_view b);

}  // namespace xmptk

#endif
