/*
 * Turns a namespace URI and path text into a list of steps, then follows those steps through a
 * metadata tree to find, create or delete a node. ParsePath resolves the schema and the top-level
 * name and hands the rest to ParseSteps, which uses ParseSelector for bracketed parts; AppendSteps
 * extends a parsed path the same way. Walk is the shared traversal behind lookup, creation and
 * deletion, and changes nothing itself. Creation checks the missing steps first and only then adds
 * nodes. Malformed text raises XMP_Error, while lookup and deletion report a missing node as null
 * or false.
 */
#include "core/XPath.h"

#include <cctype>
#include <climits>
#include <string>

namespace xmptk {
namespace {

[[noreturn]] void BadPath(const char* why) { throw XMP_Error(kXMPErr_BadXPath, why); }

// Splits at the first colon and needs text on both sides, so "a:" and ":b" are rejected. A failed
// lookup is raised as kXMPErr_BadSchema, unlike the syntax errors, so the result is never null.
const QName* NameFromText(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    BadPath("Path step is not a qualified name (prefix:name)");
  }
  const std::string_view prefix = text.substr(0, colon);
  const std::string_view local = text.substr(colon + 1);
  if (!IsXMLName(prefix) || !IsXMLName(local)) BadPath("Path step is not a valid XML name");
  const QName* q = FindQualifiedName(text);
  if (q == nullptr) {
    throw XMP_Error(kXMPErr_BadSchema, ("Unregistered namespace prefix '" + std::string(prefix) + "' in path").c_str());
  }
  return q;
}

// Returns the index of the first delimiter at or after pos, or s.size() when there is none, so
// callers must test the result before indexing with it. For "a:b[1]" from 0 it returns 3.
size_t NameEnd(std::string_view s, size_t pos) {
  while (pos < s.size() && s[pos] != '/' && s[pos] != '[' && s[pos] != ']' && s[pos] != '=') ++pos;
  return pos;
}

// Reads one selector and leaves *pos just past its ']'. The forms are tried in order: last(),
// digits, then name and quoted value. A path that ends in '[' matches none of them and is rejected
// as malformed.
void ParseSelector(std::string_view s, size_t* pos, PathStep* step) {
  // *pos is just after '['.
  size_t close = s.find(']', *pos);
  if (s.compare(*pos, 6, "last()") == 0 && *pos + 6 < s.size() && s[*pos + 6] == ']') {
    step->kind = StepKind::Last;
    *pos += 7;
    return;
  }
  if (*pos < s.size() && std::isdigit(static_cast<unsigned char>(s[*pos]))) {
    long long value = 0;
    size_t p = *pos;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
      value = value * 10 + (s[p] - '0');
      // Testing after each digit keeps value small enough that the next multiplication by ten
      // cannot overflow long long, however many digits follow.
      if (value > INT32_MAX) BadPath("Array index too large");
      ++p;
    }
    if (p >= s.size() || s[p] != ']') BadPath("Array index not closed by ']'");
    if (value == 0) BadPath("Array index must be larger than zero");
    step->kind = StepKind::Index;
    step->index = static_cast<XMP_Index>(value);
    *pos = p + 1;
    return;
  }
  // qname="value" or qname='value'
  const size_t nameEnd = NameEnd(s, *pos);
  if (nameEnd >= s.size() || s[nameEnd] != '=' || nameEnd + 1 >= s.size()) BadPath("Malformed array selector");
  const char quote = s[nameEnd + 1];
  if (quote != '"' && quote != '\'') BadPath("Selector value must be quoted");
  // The value runs to the next quote of the same kind and there are no escapes, so it may contain
  // ']', '/' or the other quote character but not its own.
  const size_t valueEnd = s.find(quote, nameEnd + 2);
  if (valueEnd == std::string_view::npos || valueEnd + 1 >= s.size() || s[valueEnd + 1] != ']') {
    BadPath("Selector value not closed");
  }
  step->name = NameFromText(s.substr(*pos, nameEnd - *pos));
  // For a:b="xy"] starting at 0, nameEnd is 3 and valueEnd is 7, so the text is the 2 characters
  // from 5 and *pos ends at 9.
  step->text = std::string(s.substr(nameEnd + 2, valueEnd - nameEnd - 2));
  // xml:lang has its own kind because its values are matched without regard to case and because
  // FindOrCreateNode can make an item from it, which it refuses for other fields.
  step->kind = step->name == Known().xmlLang ? StepKind::LangSelector : StepKind::FieldSelector;
  *pos = valueEnd + 2;
  (void)close;
}

// Each pass consumes one step and leaves pos on the next separator or at the end of the text.
void ParseSteps(std::string_view s, size_t pos, std::vector<PathStep>* steps) {
  while (pos < s.size()) {
    PathStep step{StepKind::Field};
    if (s[pos] == '[') {
      ++pos;
      ParseSelector(s, &pos, &step);
    } else if (s[pos] == '/') {
      ++pos;
      bool qualifier = false;
      if (pos < s.size() && s[pos] == '?') {
        qualifier = true;
        ++pos;
      }
      const size_t end = NameEnd(s, pos);
      // Catches a slash with no name after it, as in "a:b/", "a:b//c:d" or "a:b/[1]".
      if (end == pos) BadPath("Empty path step");
      if (end < s.size() && (s[end] == ']' || s[end] == '=')) BadPath("Unexpected character in path");
      step.kind = qualifier ? StepKind::Qualifier : StepKind::Field;
      step.name = NameFromText(s.substr(pos, end - pos));
      pos = end;
    } else {
      BadPath("Path steps must be separated by '/' or '['");
    }
    steps->push_back(std::move(step));
  }
}

// The node reached after the top-level step and the following ones up to (not
// including) stepEnd; null when missing.
Node* Walk(XMPMetaImpl& meta, const ParsedPath& path, size_t stepEnd, Node** parentOut = nullptr) {
  Node* schema = meta.FindSchema(path.schema);
  // This return leaves *parentOut unset, so the caller must initialise it, as DeleteNode does.
  if (schema == nullptr) return nullptr;
  Node* parent = schema;
  Node* current = schema->FindChild(path.steps[0].name);
  for (size_t i = 1; current != nullptr && i < stepEnd; ++i) {
    const PathStep& step = path.steps[i];
    // parent trails current by one step. On success it is the node that holds the result, which is
    // the schema node for a one-step path; DeleteNode relies on this.
    parent = current;
    switch (step.kind) {
      case StepKind::Field:
        current = current->IsStruct() ? current->FindChild(step.name) : nullptr;
        break;
      case StepKind::Qualifier:
        current = current->FindQualifier(step.name);
        break;
      case StepKind::Index:
        // Path indexes start at 1 and children at 0, so [3] reads children[2] and needs at least
        // three items.
        current = (current->IsArray() && static_cast<size_t>(step.index) <= current->children.size())
                      ? &current->children[static_cast<size_t>(step.index) - 1]
                      : nullptr;
        break;
      case StepKind::Last:
        current = (current->IsArray() && !current->children.empty()) ? &current->children.back() : nullptr;
        break;
      case StepKind::LangSelector: {
        Node* found = nullptr;
        if (current->IsArray()) {
          // The first item with a matching language wins; items without an xml:lang qualifier are
          // passed over.
          for (Node& item : current->children) {
            const Node* lang = item.FindQualifier(Known().xmlLang);
            if (lang != nullptr && LangEquals(lang->value, step.text)) {
              found = &item;
              break;
            }
          }
        }
        current = found;
        break;
      }
      case StepKind::FieldSelector: {
        Node* found = nullptr;
        if (current->IsArray()) {
          for (Node& item : current->children) {
            // Only struct items whose field is simple can match, and the value is compared
            // exactly, including case.
            const Node* field = item.IsStruct() ? item.FindChild(step.name) : nullptr;
            if (field != nullptr && field->IsSimple() && field->value == step.text) {
              found = &item;
              break;
            }
          }
        }
        current = found;
        break;
      }
    }
  }
  if (parentOut) *parentOut = parent;
  return current;
}

// Checks that an existing node can take the given step.
void CheckFormForStep(const Node& node, const PathStep& step) {
  // Walk returns null both for a missing child and for a node of the wrong form. This check
  // separates the two, so that FindOrCreateNode raises an error instead of adding a field to an
  // array, for example. Qualifiers are accepted on any node.
  switch (step.kind) {
    case StepKind::Field:
      if (!node.IsStruct()) BadPath("Named children are only allowed for structs");
      break;
    case StepKind::Qualifier:
      break;
    default:
      if (!node.IsArray()) BadPath("Array steps are only allowed for arrays");
  }
}

// The form of a new node follows from the step after it: in a:b/c:d, a:b becomes a struct, in
// a:b[1] an unordered array, and before a language selector an alt-text array. Before a qualifier
// no form bits are needed.
XMP_OptionBits FormForNextStep(const PathStep& next) {
  switch (next.kind) {
    case StepKind::Field:
      return kXMP_PropValueIsStruct;
    case StepKind::Qualifier:
      return 0;
    case StepKind::LangSelector:
      return kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered | kXMP_PropArrayIsAlternate | kXMP_PropArrayIsAltText;
    default:
      return kXMP_PropValueIsArray;
  }
}

}  // namespace

// Ignores case but not length, so "en-US" equals "EN-us" while "en" does not equal "en-US". The
// casts matter because tolower is undefined for negative char values.
bool LangEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const Namespace* SchemaFromURI(const char* schemaNS) {
  if (schemaNS == nullptr || *schemaNS == 0) throw XMP_Error(kXMPErr_BadSchema, "Empty schema namespace URI");
  const Namespace* ns = FindNamespaceByURI(schemaNS);
  if (ns == nullptr) {
    throw XMP_Error(kXMPErr_BadSchema, (std::string("Unregistered schema namespace URI '") + schemaNS + "'").c_str());
  }
  return ns;
}

ParsedPath ParsePath(const char* schemaNS, const char* pathText) {
  ParsedPath parsed;
  parsed.schema = SchemaFromURI(schemaNS);
  const std::string_view s = pathText ? pathText : "";
  if (s.empty()) BadPath("Empty property name");
  const size_t end = NameEnd(s, 0);
  if (end == 0 || (end < s.size() && s[end] != '/' && s[end] != '[')) BadPath("Malformed top-level property name");
  std::string_view top = s.substr(0, end);
  PathStep first{StepKind::Field};
  // A bare name is interned in the schema's own namespace. A prefixed name must resolve to that
  // same namespace, which is checked by comparing pointers.
  if (top.find(':') == std::string_view::npos) {
    if (!IsXMLName(top)) BadPath("Top-level property name is not a valid XML name");
    first.name = InternName(parsed.schema, top);
  } else {
    first.name = NameFromText(top);
    if (first.name->ns != parsed.schema) BadPath("Schema namespace URI and prefix mismatch");
  }
  parsed.steps.reserve(4);
  parsed.steps.push_back(std::move(first));
  ParseSteps(s, end, &parsed.steps);
  if (parsed.steps.size() > kMaxPathSteps) BadPath("Path has too many steps");
  return parsed;
}

// ParseSteps accepts only steps that begin with '/' or '[', so a slash is put before the others:
// "?a:b" is parsed as "/?a:b" and "a:b" as "/a:b".
void AppendSteps(ParsedPath* parsed, std::string_view relative) {
  if (relative.empty()) BadPath("Empty path step");
  if (relative[0] == '[') {
    ParseSteps(relative, 0, &parsed->steps);
  } else if (relative[0] == '?') {
    std::string withSlash = "/";
    withSlash.append(relative);
    ParseSteps(withSlash, 0, &parsed->steps);
  } else {
    std::string withSlash = "/";
    withSlash.append(relative);
    ParseSteps(withSlash, 0, &parsed->steps);
  }
}

Node* FindNode(XMPMetaImpl& meta, const ParsedPath& path) { return Walk(meta, path, path.steps.size()); }

Node* FindOrCreateNode(XMPMetaImpl& meta, const ParsedPath& path, XMP_OptionBits leafForm, bool* created) {
  if (created) *created = false;
  // Find how far the path exists, and check the rest can be created before
  // touching the tree.
  Node* schema = meta.FindSchema(path.schema);
  Node* current = schema ? schema->FindChild(path.steps[0].name) : nullptr;
  // From here on, i is the first step that does not exist and current is the last node that does,
  // or null when even the top-level property is missing.
  size_t i = 1;
  if (current != nullptr) {
    for (; i < path.steps.size(); ++i) {
      CheckFormForStep(*current, path.steps[i]);
      // Each round walks again from the schema with one more step, so existing nodes are matched
      // by the same rules as in FindNode.
      Node* next = Walk(meta, path, i + 1);
      if (next == nullptr) break;
      current = next;
    }
    if (i == path.steps.size()) return current;
  } else {
    i = 0;
  }
  // Steps i.. are missing. An index step can only append to an existing
  // array, or make the first item of a new one.
  for (size_t k = i; k < path.steps.size(); ++k) {
    const PathStep& step = path.steps[k];
    const bool parentIsNew = k > i;
    if (step.kind == StepKind::Index) {
      const size_t count = (k == i && current) ? current->children.size() : 0;
      // With three existing items count is 3, so only [4] can be created. Under a parent that is
      // itself still to be made, count is 0 and only [1] is possible.
      if (static_cast<size_t>(step.index) != count + 1 || (parentIsNew && step.index != 1)) {
        BadPath("Array index out of range for creating an item");
      }
    } else if (step.kind == StepKind::Last || step.kind == StepKind::FieldSelector) {
      BadPath("Cannot create an array item through this selector");
    }
  }
  if (created) *created = true;
  // Create.
  if (i == 0) {
    Node& s = meta.FindOrAddSchema(path.schema);
    const XMP_OptionBits form = path.steps.size() > 1 ? FormForNextStep(path.steps[1]) : leafForm;
    s.children.emplace_back(path.steps[0].name, form);
    current = &s.children.back();
    i = 1;
  }
  for (; i < path.steps.size(); ++i) {
    const PathStep& step = path.steps[i];
    // For a:b[1]/c:d in an empty tree, a:b becomes an array, its first item a struct, and c:d gets
    // leafForm.
    const XMP_OptionBits form = i + 1 < path.steps.size() ? FormForNextStep(path.steps[i + 1]) : leafForm;
    switch (step.kind) {
      case StepKind::Field:
        // Adding a child can move its siblings in memory, so current is read again from back() and
        // no older pointer to a sibling may be used.
        current->children.emplace_back(step.name, form);
        current = &current->children.back();
        break;
      case StepKind::Qualifier:
        current = &current->SetQualifier(step.name, std::string(), form);
        break;
      case StepKind::Index:
        current->children.emplace_back(nullptr, form);
        current = &current->children.back();
        break;
      case StepKind::LangSelector: {
        current->children.emplace_back(nullptr, form);
        Node* item = &current->children.back();
        // Storing the selector's language on the item lets the same path find it next time instead
        // of adding another.
        item->SetQualifier(Known().xmlLang, step.text);
        current = item;
        break;
      }
      default:
        BadPath("Cannot create this path step");
    }
  }
  return current;
}

bool DeleteNode(XMPMetaImpl& meta, const ParsedPath& path) {
  Node* parent = nullptr;
  Node* node = Walk(meta, path, path.steps.size(), &parent);
  if (node == nullptr || parent == nullptr) return false;
  const PathStep& last = path.steps.back();
  // Qualifiers are not among the children, so they are removed by name. Other nodes are elements
  // of parent->children, and the distance from data() gives their position.
  if (last.kind == StepKind::Qualifier) {
    parent->RemoveQualifier(node->name);
  } else {
    const auto pos = node - parent->children.data();
    parent->children.erase(parent->children.begin() + pos);
  }
  // Only a one-step path removes a direct child of the schema node, so longer paths cannot leave a
  // schema empty.
  if (path.steps.size() == 1) meta.PruneEmptySchemas();
  return true;
}

}  // namespace xmptk
