// C-boundary functions of metadata objects: life cycle, namespace registry and
// property access.

#include <atomic>
#include <string>

#include "core/Namespaces.h"
#include "core/ResultGuard.h"
#include "core/TextChecks.h"
#include "core/XMPMetaImpl.h"
#include "core/XPath.h"
#include "parse/RDFParser.h"
#include "serialize/RDFSerializer.h"
#include "xmptoolkit/WXMP_Calls.h"

using namespace xmptk;

namespace {

// Touched only by Initialize and Terminate; no other call here looks at it before doing its work.
std::atomic<long> g_initCount{0};

// Writes through the client's own callback, so the client's string type never has to be known
// here. A null target or setter means the client does not want the value. The length goes along
// because a view need not end in a zero byte.
void SetString(void* target, SetClientStringProc setter, std::string_view value) {
  if (target != nullptr && setter != nullptr) setter(target, value.data(), static_cast<XMP_StringLen>(value.size()));
}

// The form bits of options with their implications made explicit
// (alt-text is an alternative, an alternative is ordered, ordered is an array).
XMP_OptionBits NormalizeForm(XMP_OptionBits options) {
  // The tests run from the most specific form to the most general, so one pass completes the
  // chain: 0x1000 becomes 0x1800, then 0x1C00, then 0x1E00. In another order some implied bits
  // would be left out.
  if (options & kXMP_PropArrayIsAltText) options |= kXMP_PropArrayIsAlternate;
  if (options & kXMP_PropArrayIsAlternate) options |= kXMP_PropArrayIsOrdered;
  if (options & kXMP_PropArrayIsOrdered) options |= kXMP_PropValueIsArray;
  // Only the bits of kFormBits are returned, so callers can merge the result into a node's options
  // without disturbing the others.
  const XMP_OptionBits form = options & kFormBits;
  if ((form & kXMP_PropValueIsStruct) && (form & kXMP_PropValueIsArray)) {
    throw XMP_Error(kXMPErr_BadOptions, "A node cannot be both a struct and an array");
  }
  if ((form & kXMP_PropValueIsURI) && (form & kXMP_PropCompositeMask)) {
    throw XMP_Error(kXMPErr_BadOptions, "Only simple values can be URIs");
  }
  return form;
}

// Gives node the value and form of a Set call.
void AssignNode(Node* node, const char* value, XMP_OptionBits options) {
  // Both branches make their checks before changing the node, so a refused value or form leaves it
  // as it was.
  const XMP_OptionBits form = NormalizeForm(options);
  if (form & kXMP_PropCompositeMask) {
    // An empty string counts as no value, so clients may pass either null or "" for a struct or an
    // array.
    if (value != nullptr && *value != 0) throw XMP_Error(kXMPErr_BadXPath, "Composite nodes can't have values");
    // When the form already matches, the node is left alone with its children, so setting an
    // existing array again does not empty it.
    if ((node->options & kXMP_PropCompositeMask) != (form & kXMP_PropCompositeMask)) {
      // A different (or a new) form: only an empty node may change it.
      if (!node->children.empty() || !node->value.empty()) {
        // A node with content may still gain form bits but not lose any. An ordered array (0x600)
        // can become an alternative (0xE00); the reverse would drop 0x800 and throws, as does
        // turning a struct into an array.
        if ((node->options & kXMP_PropCompositeMask & ~form) != 0 || node->IsSimple()) {
          throw XMP_Error(kXMPErr_BadXPath, "Existing property has another form");
        }
      }
      node->options = (node->options & ~kFormBits) | form;
    }
    return;
  }
  // A struct or array is not overwritten by a simple value, even when empty; the client has to
  // delete it first.
  if (!node->IsSimple()) throw XMP_Error(kXMPErr_BadXPath, "Composite nodes can't have values");
  if (value != nullptr) CheckXMLText(value, "Property value");
  // A null value is stored as an empty string.
  node->value = value ? value : "";
  node->options = (node->options & ~kFormBits) | form;
}

// Parses the path of the parent and adds one step for the field or qualifier. The name must be a
// single XML name: a slash or bracket is not a name character, so a longer path cannot slip in
// through fieldName.
ParsedPath FieldPath(const char* schemaNS, const char* structName, const char* fieldNS, const char* fieldName,
                     bool qualifier) {
  ParsedPath path = ParsePath(schemaNS, structName);
  const Namespace* ns = SchemaFromURI(fieldNS);
  if (fieldName == nullptr || !IsXMLName(fieldName)) {
    throw XMP_Error(kXMPErr_BadXPath, qualifier ? "Qualifier name is not a valid XML name"
                                                : "Field name is not a valid XML name");
  }
  // The step kind alone separates the two cases, so a field and a qualifier of the same name stay
  // distinct.
  PathStep step{qualifier ? StepKind::Qualifier : StepKind::Field};
  step.name = InternName(ns, fieldName);
  path.steps.push_back(std::move(step));
  return path;
}

// Turns a client index into a path step. Positions count from 1, kXMP_ArrayLastItem gets its own
// step kind, and 0 or any other negative index throws.
ParsedPath ItemPath(const char* schemaNS, const char* arrayName, XMP_Index index) {
  ParsedPath path = ParsePath(schemaNS, arrayName);
  PathStep step{index == kXMP_ArrayLastItem ? StepKind::Last : StepKind::Index};
  if (index != kXMP_ArrayLastItem && index <= 0) throw XMP_Error(kXMPErr_BadIndex, "Array index out of range");
  step.index = index;
  path.steps.push_back(std::move(step));
  return path;
}

// Common ending of the getters. For a null node it writes nothing, so the zeroed int32Result tells
// the client "not found" without an error and its output variables keep their contents.
void ReportNode(const Node* node, void* value, SetClientStringProc setter, XMP_OptionBits* options,
                WXMP_Result* wResult) {
  if (node == nullptr) return;
  SetString(value, setter, node->value);
  // The client gets the node's whole option word, not just its form bits.
  if (options) *options = node->options;
  wResult->int32Result = 1;
}

// Keeps "not there" (null) apart from "there but not an array" (throws). Each caller decides what
// null means: counting gives 0, appending creates the array, and setting an item fails.
Node* ArrayNode(XMPMetaImpl& meta, const ParsedPath& path) {
  Node* node = FindNode(meta, path);
  if (node != nullptr && !node->IsArray()) throw XMP_Error(kXMPErr_BadXPath, "The named property is not an array");
  return node;
}

// Null or empty newline and indent texts keep the defaults of SerializeOptions, and a negative
// base indent is raised to 0.
SerializeOptions MakeSerializeOptions(XMP_OptionBits options, XMP_StringLen padding, XMP_StringPtr newline,
                                      XMP_StringPtr indent, XMP_Index baseIndent) {
  SerializeOptions so;
  so.options = options;
  so.padding = padding;
  if (newline && *newline) so.newline = newline;
  if (indent && *indent) so.indent = indent;
  so.baseIndent = baseIndent < 0 ? 0 : baseIndent;
  return so;
}

}  // namespace

extern "C" {

void WXMPMeta_Initialize_1(WXMP_Result* wResult) {
  // Code that can throw belongs between XMPTK_ENTER and XMPTK_EXIT, since no exception may leave a
  // function of the C boundary. The helpers above throw freely because they are called from inside
  // such a pair.
  XMPTK_ENTER
  (void)Known();  // builds the registry
  ++g_initCount;
  wResult->int32Result = 1;
  XMPTK_EXIT;
}

// Nothing is torn down: trees and names still in use stay valid, and a later
// Initialize (or a call without one) works as before.
void WXMPMeta_Terminate_1() {
  if (g_initCount > 0) --g_initCount;
}

void WXMPMeta_RegisterNamespace_1(XMP_StringPtr uri, XMP_StringPtr prefix, void* actual, SetClientStringProc set,
                                  WXMP_Result* wResult) {
  XMPTK_ENTER
  bool took = false;
  const Namespace* ns = RegisterNamespace(uri ? uri : "", prefix ? prefix : "", &took);
  // Reports the prefix the registry holds for the URI, which need not be the one asked for; the
  // client should go on with this one.
  SetString(actual, set, ns->prefix);
  wResult->int32Result = took ? 1 : 0;
  XMPTK_EXIT;
}

// For an unknown URI the result stays 0 and the client's string is not touched.
void WXMPMeta_GetNamespacePrefix_1(XMP_StringPtr uri, void* prefix, SetClientStringProc set, WXMP_Result* wResult) {
  XMPTK_ENTER
  const Namespace* ns = FindNamespaceByURI(uri ? uri : "");
  if (ns != nullptr) {
    SetString(prefix, set, ns->prefix);
    wResult->int32Result = 1;
  }
  XMPTK_EXIT;
}

void WXMPMeta_GetNamespaceURI_1(XMP_StringPtr prefix, void* uri, SetClientStringProc set, WXMP_Result* wResult) {
  XMPTK_ENTER
  std::string_view p = prefix ? prefix : "";
  // Accepts the prefix with or without its colon, so "dc:" and "dc" find the same entry. Only one
  // colon is removed.
  if (!p.empty() && p.back() == ':') p.remove_suffix(1);
  const Namespace* ns = FindNamespaceByPrefix(p);
  if (ns != nullptr) {
    SetString(uri, set, ns->uri);
    wResult->int32Result = 1;
  }
  XMPTK_EXIT;
}

// Builds the registry itself, so a client may create objects without calling Initialize. The
// returned reference has to be given back with WXMPMeta_DecrementRefCount_1.
void WXMPMeta_CTor_1(WXMP_Result* wResult) {
  XMPTK_ENTER
  (void)Known();
  wResult->ptrResult = RefFromMeta(new XMPMetaImpl());
  XMPTK_EXIT;
}

void WXMPMeta_IncrementRefCount_1(XMPMetaRef ref) {
  if (ref != nullptr) ++reinterpret_cast<XMPMetaImpl*>(ref)->refCount;
}

void WXMPMeta_DecrementRefCount_1(XMPMetaRef ref) {
  if (ref == nullptr) return;
  XMPMetaImpl* meta = reinterpret_cast<XMPMetaImpl*>(ref);
  // The decrement that reaches zero deletes the object, so a caller must not use ref after giving
  // up its own reference.
  if (--meta->refCount == 0) delete meta;
}

// Makes a separate object with its own reference count; the option word is ignored.
void WXMPMeta_Clone_1(XMPMetaRef ref, XMP_OptionBits, WXMP_Result* wResult) {
  XMPTK_ENTER
  const XMPMetaImpl* source = MetaFromRef(ref);
  XMPMetaImpl* copy = new XMPMetaImpl();
  // Until ptrResult is set nobody else knows the new object, so a failure while copying has to
  // delete it here before the error goes on.
  try {
    copy->root = source->root;
    copy->pins.Adopt(source->pins);
    copy->about = source->about;
    copy->parsedSize = source->parsedSize;
    // An atomic cannot be copied by plain assignment. Relaxed order is enough because only the
    // number itself is carried over.
    copy->serializedSize.store(source->serializedSize.load(std::memory_order_relaxed), std::memory_order_relaxed);
  } catch (...) {
    delete copy;
    throw;
  }
  wResult->ptrResult = RefFromMeta(copy);
  XMPTK_EXIT;
}

// Only the content goes; the object and the references clients hold to it stay usable.
void WXMPMeta_Erase_1(XMPMetaRef ref, WXMP_Result* wResult) {
  XMPTK_ENTER
  MetaFromRef(ref)->Clear();
  XMPTK_EXIT;
}

void WXMPMeta_ParseFromBuffer_1(XMPMetaRef ref, XMP_StringPtr buffer, XMP_StringLen size, XMP_OptionBits options,
                                WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  // A null buffer passes only with size 0 and is then parsed as empty text. Null together with
  // kXMP_UseNullTermination is refused here, because that marker is not 0.
  if (buffer == nullptr && size != 0) throw XMP_Error(kXMPErr_BadParam, "Null parse buffer");
  // Must come before the view is made, or the marker would be taken for a length of 4294967295
  // bytes.
  if (size == kXMP_UseNullTermination) size = buffer ? static_cast<XMP_StringLen>(std::char_traits<char>::length(buffer)) : 0;
  ParseRDF(std::string_view(buffer ? buffer : "", size), options, meta);
  XMPTK_EXIT;
}

void WXMPMeta_SerializeToBuffer_1(XMPMetaRef ref, void* out, SetClientStringProc set, XMP_OptionBits options,
                                  XMP_StringLen padding, XMP_StringPtr newline, XMP_StringPtr indent,
                                  XMP_Index baseIndent, WXMP_Result* wResult) {
  XMPTK_ENTER
  const XMPMetaImpl* meta = MetaFromRef(ref);
  // Builds the whole text in a string of its own and then hands it over; the SerializeIntoString
  // calls write into the client's string through a TextSink instead.
  const std::string text = SerializeRDF(*meta, MakeSerializeOptions(options, padding, newline, indent, baseIndent));
  SetString(out, set, text);
  XMPTK_EXIT;
}

void WXMPMeta_SerializeIntoString_1(XMPMetaRef ref, void* out, ResizeClientStringProc resize,
                                    XMP_OptionBits options, XMP_StringLen padding, XMP_StringPtr newline,
                                    XMP_StringPtr indent, XMP_Index baseIndent, WXMP_Result* wResult) {
  // Needs no guard of its own: the second version catches failures and fills the same result. The
  // null stands for a client without a reserve callback.
  WXMPMeta_SerializeIntoString_2(ref, out, resize, nullptr, options, padding, newline, indent, baseIndent, wResult);
}

void WXMPMeta_SerializeIntoString_2(XMPMetaRef ref, void* out, ResizeClientStringProc resize,
                                    ReserveClientStringProc reserve, XMP_OptionBits options, XMP_StringLen padding,
                                    XMP_StringPtr newline, XMP_StringPtr indent, XMP_Index baseIndent,
                                    WXMP_Result* wResult) {
  XMPTK_ENTER
  const XMPMetaImpl* meta = MetaFromRef(ref);
  // Unlike the optional outputs of the getters, the target is required here, since the serializer
  // writes straight into it.
  if (out == nullptr || resize == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output string");
  SerializeRDF(*meta, MakeSerializeOptions(options, padding, newline, indent, baseIndent),
               TextSink{out, resize, reserve});
  XMPTK_EXIT;
}

void WXMPMeta_GetProperty_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr name, void* value,
                            SetClientStringProc set, XMP_OptionBits* options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  ReportNode(FindNode(*meta, ParsePath(ns, name)), value, set, options, wResult);
  XMPTK_EXIT;
}

void WXMPMeta_SetProperty_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr name, XMP_StringPtr value,
                            XMP_OptionBits options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath path = ParsePath(ns, name);
  // Deleting first lets the property return in another form, which AssignNode would refuse on a
  // node that still has content.
  if (options & kXMP_DeleteExisting) DeleteNode(*meta, path);
  const XMP_OptionBits form = NormalizeForm(options);
  bool created = false;
  Node* node = FindOrCreateNode(*meta, path, form, &created);
  try {
    AssignNode(node, value, options);
  } catch (...) {
    // Takes back only a node that this call created, so a rejected value leaves no empty property
    // behind and an existing property is kept.
    if (created) DeleteNode(*meta, path);
    throw;
  }
  XMPTK_EXIT;
}

void WXMPMeta_DeleteProperty_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr name, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  DeleteNode(*meta, ParsePath(ns, name));
  XMPTK_EXIT;
}

void WXMPMeta_DoesPropertyExist_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr name, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  wResult->int32Result = FindNode(*meta, ParsePath(ns, name)) != nullptr ? 1 : 0;
  XMPTK_EXIT;
}

void WXMPMeta_GetArrayItem_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index,
                             void* value, SetClientStringProc set, XMP_OptionBits* options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  ReportNode(FindNode(*meta, ItemPath(ns, arrayName, index)), value, set, options, wResult);
  XMPTK_EXIT;
}

// Replaces an existing item or, one position past the end, adds a new one. Unlike AppendArrayItem
// it never creates the array.
void WXMPMeta_SetArrayItem_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index,
                             XMP_StringPtr value, XMP_OptionBits options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath arrayPath = ParsePath(ns, arrayName);
  Node* array = ArrayNode(*meta, arrayPath);
  if (array == nullptr) throw XMP_Error(kXMPErr_BadXPath, "Array does not exist");
  // With three items, index 3 or kXMP_ArrayLastItem replaces the third, 4 appends and 5 throws.
  // For an empty array kXMP_ArrayLastItem gives 0, which the second check below rejects.
  size_t pos = index == kXMP_ArrayLastItem ? array->children.size() : static_cast<size_t>(index);
  if (index != kXMP_ArrayLastItem && index <= 0) throw XMP_Error(kXMPErr_BadIndex, "Array index out of range");
  if (pos == 0 || pos > array->children.size() + 1) throw XMP_Error(kXMPErr_BadIndex, "Array index out of range");
  // The new item is finished outside the array and moved in at the end, so a rejected value leaves
  // the array unchanged.
  Node item(nullptr, 0);
  // Starting from a copy lets whatever ResetContent leaves alone carry over from the old item.
  if (pos <= array->children.size()) item = array->children[pos - 1];
  item.ResetContent(0);
  AssignNode(&item, value, options);
  if (pos <= array->children.size()) {
    array->children[pos - 1] = std::move(item);
  } else {
    array->children.push_back(std::move(item));
  }
  XMPTK_EXIT;
}

void WXMPMeta_AppendArrayItem_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr arrayName,
                                XMP_OptionBits arrayOptions, XMP_StringPtr value, XMP_OptionBits itemOptions,
                                WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath arrayPath = ParsePath(ns, arrayName);
  const XMP_OptionBits arrayForm = NormalizeForm(arrayOptions);
  // No form at all is accepted at this point; it is enough when the array already exists.
  if (arrayForm != 0 && !(arrayForm & kXMP_PropValueIsArray)) {
    throw XMP_Error(kXMPErr_BadOptions, "Array options must name an array form");
  }
  Node item(nullptr, 0);
  // The item is checked before the array is looked up or created, so a bad value cannot leave a
  // new empty array behind.
  AssignNode(&item, value, itemOptions);
  Node* array = ArrayNode(*meta, arrayPath);
  // An existing array keeps its form; arrayOptions shape only a newly created one.
  if (array == nullptr) {
    if (arrayForm == 0) throw XMP_Error(kXMPErr_BadOptions, "Explicit array options required to create a new array");
    array = FindOrCreateNode(*meta, arrayPath, arrayForm);
  }
  array->children.push_back(std::move(item));
  XMPTK_EXIT;
}

// Takes the same indexes as the other item calls: from 1 up, or kXMP_ArrayLastItem.
void WXMPMeta_DeleteArrayItem_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index,
                                WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  DeleteNode(*meta, ItemPath(ns, arrayName, index));
  XMPTK_EXIT;
}

void WXMPMeta_CountArrayItems_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr arrayName, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const Node* array = ArrayNode(*meta, ParsePath(ns, arrayName));
  // A missing array counts as 0, just like an empty one; WXMPMeta_DoesPropertyExist_1 tells them
  // apart. A property that is not an array throws.
  wResult->int32Result = array ? static_cast<XMP_Uns32>(array->children.size()) : 0;
  XMPTK_EXIT;
}

void WXMPMeta_GetStructField_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                               XMP_StringPtr fieldName, void* value, SetClientStringProc set,
                               XMP_OptionBits* options, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  // The false argument makes the last step a field; the qualifier calls pass true to the same
  // helper.
  ReportNode(FindNode(*meta, FieldPath(ns, structName, fieldNS, fieldName, false)), value, set, options, wResult);
  XMPTK_EXIT;
}

// Follows the create, assign and roll back order of SetProperty on a path that ends in the field.
// An existing field that has content is not deleted first, so AssignNode decides whether the new
// form fits it.
void WXMPMeta_SetStructField_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                               XMP_StringPtr fieldName, XMP_StringPtr value, XMP_OptionBits options,
                               WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath path = FieldPath(ns, structName, fieldNS, fieldName, false);
  const XMP_OptionBits form = NormalizeForm(options);
  bool created = false;
  Node* node = FindOrCreateNode(*meta, path, form, &created);
  try {
    AssignNode(node, value, options);
  } catch (...) {
    // Removes the field only if this call made it; a field that was there before stays.
    if (created) DeleteNode(*meta, path);
    throw;
  }
  XMPTK_EXIT;
}

void WXMPMeta_DeleteStructField_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                  XMP_StringPtr fieldName, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  DeleteNode(*meta, FieldPath(ns, structName, fieldNS, fieldName, false));
  XMPTK_EXIT;
}

void WXMPMeta_DoesStructFieldExist_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr structName,
                                     XMP_StringPtr fieldNS, XMP_StringPtr fieldName, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  wResult->int32Result = FindNode(*meta, FieldPath(ns, structName, fieldNS, fieldName, false)) ? 1 : 0;
  XMPTK_EXIT;
}

void WXMPMeta_GetQualifier_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr propName, XMP_StringPtr qualNS,
                             XMP_StringPtr qualName, void* value, SetClientStringProc set, XMP_OptionBits* options,
                             WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  ReportNode(FindNode(*meta, FieldPath(ns, propName, qualNS, qualName, true)), value, set, options, wResult);
  XMPTK_EXIT;
}

void WXMPMeta_SetQualifier_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr propName, XMP_StringPtr qualNS,
                             XMP_StringPtr qualName, XMP_StringPtr value, XMP_OptionBits options,
                             WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath path = FieldPath(ns, propName, qualNS, qualName, true);
  ParsedPath propPath = path;
  // Dropping the last step gives the path of the property itself. It is looked up without being
  // created, because a qualifier needs something to qualify.
  propPath.steps.pop_back();
  Node* prop = FindNode(*meta, propPath);
  if (prop == nullptr) throw XMP_Error(kXMPErr_BadXPath, "Specified property does not exist");
  // Runs before the node is touched, so struct and array forms are refused with the property
  // unchanged.
  if (NormalizeForm(options) & kXMP_PropCompositeMask) {
    throw XMP_Error(kXMPErr_BadOptions, "Qualifiers must be simple values");
  }
  if (value != nullptr) CheckXMLText(value, "Qualifier value");
  // The name comes from the path step, where FieldPath has already checked and interned it. A null
  // value is stored as an empty string.
  prop->SetQualifier(path.steps.back().name, value ? value : "", NormalizeForm(options));
  XMPTK_EXIT;
}

void WXMPMeta_DeleteQualifier_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr propName, XMP_StringPtr qualNS,
                                XMP_StringPtr qualName, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  DeleteNode(*meta, FieldPath(ns, propName, qualNS, qualName, true));
  XMPTK_EXIT;
}

void WXMPMeta_DoesQualifierExist_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr propName, XMP_StringPtr qualNS,
                                   XMP_StringPtr qualName, WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  wResult->int32Result = FindNode(*meta, FieldPath(ns, propName, qualNS, qualName, true)) ? 1 : 0;
  XMPTK_EXIT;
}

// Picks one item in falling order of fit: the specific language, the first item of the generic
// language, x-default, then simply the first item. A missing or empty array gives a result of 0,
// while an array with items always yields one of them.
void WXMPMeta_GetLocalizedText_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr altTextName,
                                 XMP_StringPtr genericLang, XMP_StringPtr specificLang, void* actualLang,
                                 void* value, SetClientStringProc set, XMP_OptionBits* options,
                                 WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const Node* array = ArrayNode(*meta, ParsePath(ns, altTextName));
  if (array != nullptr && !array->children.empty()) {
    const std::string_view specific = specificLang ? specificLang : "";
    // The added hyphen makes the match stop at a subtag boundary: "en" becomes "en-", which fits
    // "en-US" but neither "eng" nor a bare "en". Without a generic language only "-" remains, and
    // the size test below skips it.
    const std::string generic = std::string(genericLang ? genericLang : "") + "-";
    const Node* chosen = nullptr;
    const Node* genericMatch = nullptr;
    const Node* xdefault = nullptr;
    for (const Node& item : array->children) {
      const Node* lang = item.FindQualifier(Known().xmlLang);
      // An item without a language takes no part in the matching, but can still be chosen as the
      // first item.
      if (lang == nullptr) continue;
      if (!specific.empty() && LangEquals(lang->value, specific)) {
        chosen = &item;
        // Only an exact match ends the search; after a generic or x-default match a better one may
        // still follow.
        break;
      }
      if (!genericMatch && generic.size() > 1 && lang->value.size() > generic.size() &&
          LangEquals(std::string_view(lang->value).substr(0, generic.size()), generic)) {
        genericMatch = &item;
      }
      if (!xdefault && LangEquals(lang->value, "x-default")) xdefault = &item;
    }
    if (!chosen) chosen = genericMatch ? genericMatch : xdefault ? xdefault : &array->children.front();
    const Node* lang = chosen->FindQualifier(Known().xmlLang);
    // If the chosen item has no language, the client's string is set to empty rather than left
    // with old contents.
    SetString(actualLang, set, lang ? lang->value.view() : std::string_view());
    ReportNode(chosen, value, set, options, wResult);
  }
  XMPTK_EXIT;
}

// Sets the text of one language and keeps x-default in step with it. The generic language and the
// options are accepted but not used.
void WXMPMeta_SetLocalizedText_1(XMPMetaRef ref, XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr,
                                 XMP_StringPtr specificLang, XMP_StringPtr value, XMP_OptionBits,
                                 WXMP_Result* wResult) {
  XMPTK_ENTER
  XMPMetaImpl* meta = MetaFromRef(ref);
  const ParsedPath path = ParsePath(ns, altTextName);
  // Without a specific language the call sets the x-default item.
  const std::string lang = (specificLang && *specificLang) ? specificLang : "x-default";
  CheckXMLText(lang, "Language");
  const std::string text = value ? value : "";
  // Language and text are both checked before the array is looked up or created, so bad input
  // cannot leave an empty array behind.
  CheckXMLText(text, "Localized text");
  Node* array = ArrayNode(*meta, path);
  if (array == nullptr) {
    array = FindOrCreateNode(*meta, path,
                             kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered | kXMP_PropArrayIsAlternate |
                                 kXMP_PropArrayIsAltText);
  }
  // An existing array must already be an alternative; a plain ordered or unordered one is refused
  // rather than converted.
  if (!(array->options & kXMP_PropArrayIsAlternate)) throw XMP_Error(kXMPErr_BadXPath, "Localized text array is not alt-text");
  // Marks an alternative that lacked the alt-text bit, so it counts as alt-text from now on.
  array->options |= kXMP_PropArrayIsAltText | kXMP_PropArrayIsAlternate | kXMP_PropArrayIsOrdered;
  Node* exact = nullptr;
  Node* xdefault = nullptr;
  for (Node& item : array->children) {
    const Node* l = item.FindQualifier(Known().xmlLang);
    if (l == nullptr) continue;
    // The loop runs to the end, so among items of the same language the last one is changed. When
    // the language is x-default, both pointers name the same item.
    if (LangEquals(l->value, lang)) exact = &item;
    if (LangEquals(l->value, "x-default")) xdefault = &item;
  }
  // An x-default with the same text as the language item is treated as its copy and follows the
  // change. If both hold "Hi" and en-US becomes "Hello", both change; an x-default of "Salut"
  // stays. The comparison needs the old text, so it must come before exact is written.
  const bool syncDefault = xdefault != nullptr && exact != nullptr && exact != xdefault && xdefault->value == exact->value;
  if (syncDefault) xdefault->value = text;
  if (exact == nullptr) {
    Node item(nullptr, 0);
    item.SetQualifier(Known().xmlLang, lang);
    item.value = text;
    // A new language in an array without x-default brings one along: setting fr-FR to "Bonjour" in
    // an empty array gives x-default and fr-FR, both "Bonjour".
    if (xdefault == nullptr && lang != "x-default") {
      Node def(nullptr, 0);
      def.SetQualifier(Known().xmlLang, "x-default");
      def.value = text;
      array->children.insert(array->children.begin(), std::move(def));
    }
    // The x-default item goes to the front, where readers that just take the first alternative
    // find it; other languages are added at the end.
    if (lang == "x-default") {
      array->children.insert(array->children.begin(), std::move(item));
    } else {
      array->children.push_back(std::move(item));
    }
  } else {
    exact->value = text;
  }
  XMPTK_EXIT;
}

}  // extern "C"
