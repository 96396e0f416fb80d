// C-boundary functions of TXMPUtils: path composition, DuplicateSubtree and
// ApplyTemplate (their behaviour is documented in TXMPUtils.h).

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Namespaces.h"
#include "core/ResultGuard.h"
#include "core/XMPMetaImpl.h"
#include "core/XPath.h"
#include "xmptoolkit/WXMP_Calls.h"

using namespace xmptk;

namespace {

// A null target or setter means the caller wants no result, so nothing is delivered. The text is
// handed over with its length, so the view need not end in a null byte.
void SetString(void* target, SetClientStringProc setter, std::string_view value) {
  if (target != nullptr && setter != nullptr) setter(target, value.data(), static_cast<XMP_StringLen>(value.size()));
}

// Builds "prefix:name", taking the prefix from the namespace entry rather than from the caller;
// the name must therefore be a plain XML name. The what argument only serves to word the error for
// fields and for qualifiers.
std::string QualifiedFieldName(const char* ns, const char* name, const char* what) {
  const Namespace* n = SchemaFromURI(ns);
  if (name == nullptr || !IsXMLName(name)) {
    throw XMP_Error(kXMPErr_BadXPath, (std::string(what) + " is not a valid XML name").c_str());
  }
  return n->prefix + ":" + name;
}

bool IsStar(const char* s) { return s != nullptr && s[0] == '*' && s[1] == 0; }
bool IsEmpty(const char* s) { return s == nullptr || *s == 0; }

// Counts levels, not nodes: a leaf is 1, and a struct holding one simple field is 2. Qualifiers
// deepen the tree just as children do, so a simple value with one plain qualifier is also 2.
size_t Height(const Node& n) {
  size_t h = 0;
  for (const Node& c : n.children) h = std::max(h, Height(c));
  for (const Node& q : n.qualifiers) h = std::max(h, Height(q));
  return h + 1;
}

// Adds the steps of the destination path to the height of what goes there. A sum equal to
// kMaxTreeDepth still passes.
void CheckDepth(size_t destSteps, size_t height) {
  if (destSteps + height > kMaxTreeDepth) throw XMP_Error(kXMPErr_BadXPath, "The copy would make the tree too deep");
}

// Puts prop into parent's children, replacing a child of the same name.
void PutChild(Node* parent, Node prop) {
  // The node lands among children, not qualifiers, so the qualifier bit must not come along.
  prop.options &= ~kXMP_PropIsQualifier;
  if (Node* existing = parent->FindChild(prop.name)) {
    *existing = std::move(prop);
  } else {
    parent->children.push_back(std::move(prop));
  }
}

// The schema follows from the property's own name, so fields of one struct may end up under
// several schemas.
void PutTopLevel(XMPMetaImpl* meta, Node prop) { PutChild(&meta->FindOrAddSchema(prop.name->ns), std::move(prop)); }

// ---- templates

bool IsInternal(const Node& prop) {
  // Names are compared in their prefixed form. Only top-level properties are tested, so a field
  // nested in a struct is not filtered by this list.
  static const char* const kInternal[] = {"xmpMM:InstanceID", "xmpMM:DocumentID", "xmpMM:OriginalDocumentID",
                                          "xmpMM:History",    "xmpMM:DerivedFrom", "xmpMM:Ingredients",
                                          "xmpMM:Pantry",     "xmp:MetadataDate",  "xmp:ModifyDate"};
  for (const char* name : kInternal)
    if (prop.name->qualified == name) return true;
  return false;
}

// Qualifiers do not count: a simple node with an empty value is empty even when it carries some.
bool IsEmptyValue(const Node& n) { return n.IsSimple() ? n.value.empty() : n.children.empty(); }

void MergeInto(Node* working, const Node& templ, XMP_OptionBits actions);

// Applies one template node to the working parent's child of the same name.
void ApplyOne(Node* workingParent, const Node& templ, XMP_OptionBits actions) {
  // ReplaceWithDeleteEmpty implies replacing, so a caller need not set both bits.
  const bool replace = (actions & (kXMPTemplate_ReplaceExistingProperties | kXMPTemplate_ReplaceWithDeleteEmpty)) != 0;
  const bool deleteEmpty = (actions & kXMPTemplate_ReplaceWithDeleteEmpty) != 0;
  const bool addNew = (actions & kXMPTemplate_AddNewProperties) != 0;
  Node* existing = workingParent->FindChild(templ.name);
  if (existing == nullptr) {
    // With delete-empty set, an empty template value asks for removal, so it must not create the
    // property it would remove.
    if (addNew && !(deleteEmpty && IsEmptyValue(templ))) PutChild(workingParent, templ);
    return;
  }
  // Two structs are merged field by field even without a replace bit, because missing fields may
  // still have to be added. The replace decision is then taken for each field.
  if (existing->IsStruct() && templ.IsStruct()) {
    if (deleteEmpty && templ.children.empty()) {
      // FindChild gives a pointer into the children vector, so subtracting data() yields the index
      // to erase. The pointer is invalid afterwards, hence the immediate return.
      workingParent->children.erase(workingParent->children.begin() + (existing - workingParent->children.data()));
      return;
    }
    MergeInto(existing, templ, actions);
    return;
  }
  if (!replace) return;
  if (deleteEmpty && IsEmptyValue(templ)) {
    workingParent->children.erase(workingParent->children.begin() + (existing - workingParent->children.data()));
    return;
  }
  *existing = templ;
}

// Recurses through ApplyOne. Only fields named by the template are visited, so other fields of the
// working struct stay as they are.
void MergeInto(Node* working, const Node& templ, XMP_OptionBits actions) {
  for (const Node& field : templ.children) ApplyOne(working, field, actions);
}

}  // namespace

extern "C" {

void WXMPUtils_ComposeArrayItemPath_1(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index, void* out,
                                      SetClientStringProc set, WXMP_Result* wResult) {
  XMPTK_ENTER
  (void)ParsePath(ns, arrayName);
  // Items count from 1, and kXMP_ArrayLastItem is the one value below that is accepted. Index 3 on
  // "dc:creator" gives "dc:creator[3]".
  if (index == 0 || index < kXMP_ArrayLastItem) throw XMP_Error(kXMPErr_BadParam, "Array index out of bounds");
  std::string path(arrayName);
  if (index == kXMP_ArrayLastItem) {
    path += "[last()]";
  } else {
    path += '[';
    path += std::to_string(index);
    path += ']';
  }
  SetString(out, set, path);
  XMPTK_EXIT;
}

void WXMPUtils_ComposeStructFieldPath_1(XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                        XMP_StringPtr fieldName, void* out, SetClientStringProc set,
                                        WXMP_Result* wResult) {
  XMPTK_ENTER
  (void)ParsePath(ns, structName);
  const std::string field = QualifiedFieldName(fieldNS, fieldName, "Field name");
  // The path keeps the caller's spelling of the struct; the parsed form is not used to rebuild it.
  SetString(out, set, std::string(structName) + "/" + field);
  XMPTK_EXIT;
}

void WXMPUtils_ComposeQualifierPath_1(XMP_StringPtr ns, XMP_StringPtr propName, XMP_StringPtr qualNS,
                                      XMP_StringPtr qualName, void* out, SetClientStringProc set,
                                      WXMP_Result* wResult) {
  XMPTK_ENTER
  (void)ParsePath(ns, propName);
  const std::string qual = QualifiedFieldName(qualNS, qualName, "Qualifier name");
  // The question mark tells a qualifier step from a field step, as in "dc:title[1]/?xml:lang".
  SetString(out, set, std::string(propName) + "/?" + qual);
  XMPTK_EXIT;
}

void WXMPUtils_DuplicateSubtree_1(XMPMetaRef sourceRef, XMPMetaRef destRef, XMP_StringPtr sourceNS,
                                  XMP_StringPtr sourceRoot, XMP_StringPtr destNS, XMP_StringPtr destRoot,
                                  XMP_OptionBits options, WXMP_Result* wResult) {
  XMPTK_ENTER
  if (destRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer");
  XMPMetaImpl* source = MetaFromRef(sourceRef);
  XMPMetaImpl* dest = MetaFromRef(destRef);
  // Nodes hold their names as pointers, and copies keep pointing at the same ones. The destination
  // therefore adopts the source's pins before it receives any node.
  dest->pins.Adopt(source->pins);
  const bool sourceAll = IsStar(sourceNS) && IsStar(sourceRoot);
  if (!sourceAll && (IsStar(sourceNS) || IsStar(sourceRoot))) {
    throw XMP_Error(kXMPErr_BadParam, "\"*\" must be given as both source namespace and root");
  }
  // An empty destination means the same place as in the source. This has to precede the star test
  // below, so that a source of "*" and "*" carries over as well.
  if (IsEmpty(destNS) && IsEmpty(destRoot)) {
    destNS = sourceNS;
    destRoot = sourceRoot;
  }
  const bool destAll = IsStar(destNS) && IsStar(destRoot);
  if (!destAll && (IsStar(destNS) || IsStar(destRoot))) {
    throw XMP_Error(kXMPErr_BadParam, "\"*\" must be given as both destination namespace and root");
  }
  const bool deleteExisting = (options & kXMP_DeleteExisting) != 0;

  // Copy the source first: source and dest may be one tree.
  NodeList props;  // what goes into the destination, by name
  Node single;
  // Starts at 1 so that an empty source still counts as one level.
  size_t height = 1;
  if (sourceAll) {
    for (const Node& schema : source->root.children)
      for (const Node& prop : schema.children) props.push_back(prop);
    for (const Node& p : props) height = std::max(height, Height(p));
  } else {
    const Node* node = FindNode(*source, ParsePath(sourceNS, sourceRoot));
    if (node == nullptr) throw XMP_Error(kXMPErr_BadXPath, "Source subtree does not exist");
    single = *node;
    height = Height(single);
  }

  if (destAll) {
    if (!sourceAll) {
      if (!single.IsStruct()) throw XMP_Error(kXMPErr_BadXPath, "Only a struct can be copied to the top level");
      // The struct itself is dropped and its fields become top-level properties.
      props = std::move(single.children);
    }
    // Clearing is possible only now: props already holds copies, even if source and destination
    // are the same tree.
    if (deleteExisting) dest->root.children.clear();
    for (Node& p : props) PutTopLevel(dest, std::move(p));
    if (deleteExisting) dest->about.clear();
    return;  // XMPTK_EXIT's try block closes below
  }

  const ParsedPath destPath = ParsePath(destNS, destRoot);
  // Runs before FindOrCreateNode, so a copy that is refused for its depth leaves no new nodes
  // behind.
  CheckDepth(destPath.steps.size(), height);
  if (sourceAll) {
    Node* target = FindNode(*dest, destPath);
    if (target != nullptr && !target->IsStruct()) {
      if (!deleteExisting) throw XMP_Error(kXMPErr_BadXPath, "Destination is not a struct");
      // A simple value or an array cannot hold the properties, so it is turned into a struct, but
      // only when the caller allowed deletion.
      target->ResetContent(kXMP_PropValueIsStruct);
    }
    if (target == nullptr) target = FindOrCreateNode(*dest, destPath, kXMP_PropValueIsStruct);
    // Without deletion the struct keeps its other fields, and PutChild replaces those of the same
    // name.
    if (deleteExisting) target->children.clear();
    for (Node& p : props) PutChild(target, std::move(p));
    return;
  }
  Node* target = FindOrCreateNode(*dest, destPath, single.options & kFormBits);
  // The move below overwrites the target's name and options with those of the source. Copying
  // dc:format onto xmp:Label must leave a node still named xmp:Label, so the name is saved first.
  const QName* keepName = target->name;
  const XMP_OptionBits qualifierBit = target->options & kXMP_PropIsQualifier;
  *target = std::move(single);
  target->name = keepName;
  // Whether the node is a qualifier depends on where it now sits. The source's bit is cleared and
  // the target's own put back, so a qualifier can be copied onto a property and the reverse.
  target->options = (target->options & ~kXMP_PropIsQualifier) | qualifierBit;
  XMPTK_EXIT;
}

void WXMPUtils_ApplyTemplate_1(XMPMetaRef workingRef, XMPMetaRef templateRef, XMP_OptionBits actions,
                               WXMP_Result* wResult) {
  XMPTK_ENTER
  if (workingRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null working SXMPMeta pointer");
  XMPMetaImpl* working = MetaFromRef(workingRef);
  const XMPMetaImpl* templ = MetaFromRef(templateRef);
  working->pins.Adopt(templ->pins);
  const bool includeInternal = (actions & kXMPTemplate_IncludeInternalProperties) != 0;
  std::vector<Node> templProps;  // a copy: working and template may be one tree
  for (const Node& schema : templ->root.children)
    for (const Node& prop : schema.children)
      if (includeInternal || !IsInternal(prop)) templProps.push_back(prop);

  // Internal properties were left out of templProps, so they would look unnamed here; the skip
  // below keeps them unless the caller included them.
  if (actions & kXMPTemplate_ClearUnnamedProperties) {
    for (Node& schema : working->root.children) {
      auto& props = schema.children;
      // Runs backwards because erase shifts only the later elements, which have been visited.
      // After erasing index 1 of three, the next one looked at is index 0.
      for (size_t i = props.size(); i-- > 0;) {
        const Node& prop = props[i];
        if (!includeInternal && IsInternal(prop)) continue;
        // Names are compared by pointer, so equal names must share one QName object.
        const bool named = std::any_of(templProps.begin(), templProps.end(),
                                       [&](const Node& t) { return t.name == prop.name; });
        if (!named) props.erase(props.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const Node& t : templProps) ApplyOne(&working->FindOrAddSchema(t.name->ns), t, actions);
  // FindOrAddSchema may have created a schema to which ApplyOne added nothing, and clearing or
  // deletion may have emptied others.
  working->PruneEmptySchemas();
  XMPTK_EXIT;
}

}  // extern "C"
