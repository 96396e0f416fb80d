#include "parse/RDFParser.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ByteScan.h"
#include "core/Namespaces.h"
#include "core/XPath.h"
#include "parse/InSituXML.h"

namespace xmptk {
namespace {

constexpr char kNSSeparator = '\x01';  // cannot occur in XML names or URIs

enum class FrameKind {
  Outside,         // above rdf:RDF (x:xmpmeta and other wrappers)
  Ignored,         // a subtree we skip (a second rdf:RDF)
  RDF,             // rdf:RDF
  TopDescription,  // rdf:Description directly below rdf:RDF
  NodeElement,     // rdf:Description or a typed node as a property's value
  Property,        // a property element, struct field or rdf:li
  Array            // rdf:Bag, rdf:Seq, rdf:Alt
};

struct Frame {
  FrameKind kind;
  Node* node = nullptr;       // Property/NodeElement/Array: the node being built
  size_t textStart = 0;       // Property: where its text starts in the text buffer
  // Property: its only text run so far, not yet copied to the text buffer
  // (from the in-place reader, whose texts last as long as the parse).
  std::string_view pendingText = std::string_view();
  bool sawElement = false;    // Property: a child element appeared
  bool resourceStruct = false;  // Property: parseType="Resource" (children are fields)
  bool emptyOnly = false;     // Property: rdf:resource or attribute fields (no content allowed)
};

bool IsWhitespace(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// xml:lang values in the usual case form: lower case, a two-letter region
// subtag upper case ("en-us" -> "en-US"), so that lookups and other readers
// agree.
std::string NormalizeLang(std::string_view lang) {
  std::string out(lang);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t dash = out.find('-');
  if (dash != std::string::npos && dash != 1) {
    const size_t end = out.find('-', dash + 1);
    const size_t len = (end == std::string::npos ? out.size() : end) - dash - 1;
    if (len == 2) {
      for (size_t i = dash + 1; i < dash + 3; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    }
  }
  return out;
}

// Duplicate checks among the named children of a node being built. A short
// child list is scanned; once a node has many children their names are kept
// in a set, so that a wide node (thousands of attributes or fields) is built
// in linear time. Every named child of a node under construction is added
// through Admit, so a set, once made, stays in step with the list.
class SiblingNames {
 public:
  // True when no child of `parent` is named `name` yet (the caller then adds
  // one). `key` stands for the parent for as long as it is being built.
  bool Admit(const void* key, const Node& parent, const QName* name) {
    if (parent.children.size() < kScanLimit) return parent.FindChild(name) == nullptr;
    std::unordered_set<const QName*>& names = m_sets[key];
    if (names.empty()) {
      for (const Node& c : parent.children) names.insert(c.name);
    }
    return names.insert(name).second;
  }
  // The node is complete: its key may stand for another node later.
  void Forget(const void* key) {
    if (!m_sets.empty()) m_sets.erase(key);
  }

 private:
  static constexpr size_t kScanLimit = 32;
  std::unordered_map<const void*, std::unordered_set<const QName*>> m_sets;
};

// The rdf: names the reader tells apart, interned once (rdf: is permanent).
struct RDFNames {
  const QName* rdf;
  const QName* description;
  const QName* li;
  const QName* bag;
  const QName* seq;
  const QName* alt;
  const QName* about;
  const QName* parseType;
  const QName* resource;
};
const RDFNames& Rdf() {
  static const RDFNames names = [] {
    const Namespace* rdf = Known().rdf;
    return RDFNames{InternName(rdf, "RDF"), InternName(rdf, "Description"), InternName(rdf, "li"),
                    InternName(rdf, "Bag"),  InternName(rdf, "Seq"),         InternName(rdf, "Alt"),
                    InternName(rdf, "about"), InternName(rdf, "parseType"),  InternName(rdf, "resource")};
  }();
  return names;
}

struct ParseError {
  XMP_Int32 id = 0;
  std::string message;
};

// Builds the tree from XML events, from expat or from the in-place reader
// (parser null: failures then carry no position, as the packet is read again
// by expat to report them). Values and the child arrays whose final size the
// in-place reader tells go to the tree's arena.
class RDFReader final : public XMLEventSink {
 public:
  explicit RDFReader(XML_Parser parser) : m_parser(parser) { m_frames.reserve(64); }

  void StartElement(const QName* name, const XMLAttribute* attrs, size_t count, ChildElements children) override {
    Guarded([&] { Start(name, attrs, count, children); });
  }
  // expat's names: "uri\1local\1prefix", "uri\1local" or "local".
  void StartExpatElement(const XML_Char* rawName, const XML_Char** attrs) {
    Guarded([&] {
      const QName* name = Name(rawName);
      if (Failed()) return;
      m_expatAttributes.clear();
      const bool wanted = WantsAttributeNames();
      for (int i = 0; attrs[i] != nullptr; i += 2) {
        const QName* an = wanted ? Name(attrs[i]) : nullptr;
        if (Failed()) return;
        const std::string_view local = an != nullptr ? std::string_view(an->local) : std::string_view(attrs[i]);
        m_expatAttributes.push_back(XMLAttribute{an, local, attrs[i + 1], std::strlen(attrs[i + 1])});
      }
      Start(name, m_expatAttributes.data(), m_expatAttributes.size(), ChildElements());
    });
  }
  const QName* Intern(std::string_view uri, std::string_view prefix, std::string_view local) override {
    const QName* name = nullptr;
    Guarded([&] {
      const std::string_view suggested = IsXMLName(prefix) ? prefix : std::string_view("ns");
      name = InternParsedName(RegisterParsedNamespace(uri, suggested, &m_tree.pins), local, &m_tree.pins);
    });
    return name;
  }
  void EndElement() override {
    Guarded([&] { End(); });
  }
  void Text(const char* s, size_t len) override {
    Guarded([&] { AddText(s, len); });
  }
  // A text held back for a property element (see AddText) is copied out
  // of the piece of the packet it lies in.
  void KeepTexts() override {
    if (m_frames.empty() || m_frames.back().pendingText.empty()) return;
    Frame& frame = m_frames.back();
    m_text.append(frame.pendingText);
    frame.pendingText = std::string_view();
  }
  bool Failed() const override { return m_error.id != 0; }
  // Elements outside rdf:RDF and in ignored subtrees carry nothing the tree
  // keeps: their attributes' namespaces are not registered.
  bool WantsAttributeNames() const override {
    return !m_frames.empty() && m_frames.back().kind != FrameKind::Outside && m_frames.back().kind != FrameKind::Ignored;
  }

  XMPMetaImpl& Result() { return m_tree; }
  const ParseError& Error() const { return m_error; }
  // Records a failure (the first one counts) and stops expat.
  void Fail(XMP_Int32 id, const std::string& what) {
    if (m_error.id != 0) return;
    m_error.id = id;
    if (m_parser == nullptr) {
      m_error.message = what;
      return;
    }
    m_error.message = what + " at line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1);
    XML_StopParser(m_parser, XML_FALSE);
  }

  // No exception may pass through expat's C frames: failures are recorded.
  template <class F>
  void Guarded(F&& body) {
    if (Failed()) return;
    try {
      body();
    } catch (const XMP_Error& e) {
      Fail(e.GetID(), e.GetErrMsg());
    } catch (const std::bad_alloc&) {
      Fail(kXMPErr_NoMemory, "Out of memory while parsing");
    } catch (const std::exception& e) {
      Fail(kXMPErr_StdException, e.what());
    }
  }

  void Start(const QName* name, const XMLAttribute* attrs, size_t count, ChildElements children) {
    if (m_frames.size() >= kMaxElementDepth) return Fail(kXMPErr_BadXMP, "XMP nesting too deep");
    const RDFNames& r = m_rdf;
    const Attributes attributes{attrs, count, children};
    const FrameKind parentKind = m_frames.empty() ? FrameKind::Outside : m_frames.back().kind;
    switch (parentKind) {
      case FrameKind::Outside:
        if (name == r.rdf && !m_sawRDF) {
          m_sawRDF = true;
          m_frames.push_back(Frame{FrameKind::RDF});
        } else {
          m_frames.push_back(Frame{name == r.rdf ? FrameKind::Ignored : FrameKind::Outside});
        }
        return;
      case FrameKind::Ignored:
        m_frames.push_back(Frame{FrameKind::Ignored});
        return;
      case FrameKind::RDF:
        if (name != r.description) return Fail(kXMPErr_BadXMP, "Top level typed node not allowed");
        m_frames.push_back(Frame{FrameKind::TopDescription});
        return TopDescriptionAttributes(attributes);
      case FrameKind::TopDescription: {
        if (!CheckPropertyName(name)) return;
        Node* prop = AddProperty(name);
        if (prop == nullptr) return;
        return OpenProperty(prop, attributes);
      }
      case FrameKind::NodeElement: {
        if (!CheckPropertyName(name)) return;
        Node* field = AddField(m_frames.back().node, name);
        if (field == nullptr) return;
        return OpenProperty(field, attributes);
      }
      case FrameKind::Array: {
        if (name != r.li) return Fail(kXMPErr_BadRDF, "Array items must be rdf:li elements");
        Node* array = m_frames.back().node;
        array->children.emplace_back(nullptr, 0);
        return OpenProperty(&array->children.back(), attributes);
      }
      case FrameKind::Property:
        return PropertyChild(name, attributes);
    }
  }

  void End() {
    if (m_frames.empty()) return;
    Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame.kind == FrameKind::Property) {
      CloseProperty(frame);
    } else if (frame.kind == FrameKind::Array) {
      NormalizeAltArray(frame.node);
    }
  }

  void AddText(const XML_Char* s, size_t len) {
    if (m_frames.empty()) return;
    Frame& frame = m_frames.back();
    const std::string_view text(s, len);
    switch (frame.kind) {
      case FrameKind::Outside:
      case FrameKind::Ignored:
        return;
      case FrameKind::Property:
        if (!frame.sawElement && !frame.resourceStruct && !frame.emptyOnly) {
          if (m_parser == nullptr && frame.pendingText.empty() && m_text.size() == frame.textStart) {
            frame.pendingText = text;
            return;
          }
          m_text.append(frame.pendingText);
          frame.pendingText = std::string_view();
          m_text.append(text);
          return;
        }
        break;
      default:
        break;
    }
    if (!IsWhitespace(text)) Fail(kXMPErr_BadRDF, "Text is not allowed here");
  }

 private:
  // The interned name of an expat name "uri\1local\1prefix" (prefix and uri
  // optional); null for a name without namespace.
  const QName* Name(const XML_Char* raw) {
    auto cached = m_names.find(std::string_view(raw));
    if (cached != m_names.end()) return cached->second;
    const std::string_view s(raw);
    const size_t first = s.find(kNSSeparator);
    const QName* q = nullptr;
    if (first != std::string_view::npos) {
      const std::string_view uri = s.substr(0, first);
      std::string_view local = s.substr(first + 1);
      std::string_view prefix;
      const size_t second = local.find(kNSSeparator);
      if (second != std::string_view::npos) {
        prefix = local.substr(second + 1);
        local = local.substr(0, second);
      }
      if (uri.empty()) {
        Fail(kXMPErr_BadXMP, "Empty namespace URI");
        return nullptr;
      }
      const std::string_view suggested = IsXMLName(prefix) ? prefix : std::string_view("ns");
      const Namespace* ns = RegisterParsedNamespace(uri, suggested, &m_tree.pins);
      q = InternParsedName(ns, local, &m_tree.pins);
    }
    m_names.emplace(m_nameText.emplace_back(raw), q);
    return q;
  }

  // The schema node of a namespace: created on first use, then found by
  // a lookup, so that packets with many namespaces are read in linear time.
  // The tree being read starts empty and schemas are only appended to it,
  // so a namespace not in the index has no schema yet and indices stay valid.
  Node& Schema(const Namespace* ns) {
    auto found = m_schemaIndex.find(ns);
    if (found != m_schemaIndex.end()) return m_tree.root.children[found->second];
    m_schemaIndex.emplace(ns, m_tree.root.children.size());
    m_tree.root.children.emplace_back(InternName(ns, ""), kXMP_SchemaNode);
    return m_tree.root.children.back();
  }

  // Appends a named child, failing with "Duplicate <what> <name>" when the
  // parent already has one of that name. Schemas are keyed by their
  // namespace (schema nodes move as schemas are added); other parents by
  // their address, which is stable while their element is open.
  Node* AddNamedChild(Node* parent, const void* key, const QName* name, const char* what) {
    if (!m_siblings.Admit(key, *parent, name)) {
      Fail(kXMPErr_BadXMP, std::string("Duplicate ") + what + " " + name->qualified);
      return nullptr;
    }
    parent->children.emplace_back(name, 0);
    return &parent->children.back();
  }
  Node* AddProperty(const QName* name) {
    Node& schema = Schema(name->ns);
    return AddNamedChild(&schema, name->ns, name, "property");
  }
  Node* AddField(Node* parent, const QName* name) { return AddNamedChild(parent, parent, name, "field"); }

  bool CheckPropertyName(const QName* name) {
    if (name == nullptr) {
      Fail(kXMPErr_BadRDF, "Property element without a namespace");
      return false;
    }
    const WellKnown& k = m_known;
    if (name->ns == k.rdf && name->local != "value" && name->local != "type") {
      Fail(kXMPErr_BadRDF, "Invalid property element rdf:" + name->local);
      return false;
    }
    return true;
  }

  // The attributes of an element, and how many child elements it has
  // (unknown from expat).
  struct Attributes {
    const XMLAttribute* list;
    size_t count;
    ChildElements children;
    const XMLAttribute* begin() const { return list; }
    const XMLAttribute* end() const { return list + count; }
  };

  // A parsed value, kept in the tree's arena.
  void SetValue(Node* node, const char* text, size_t length) {
    if (length == 0) {
      node->value.clear();
      return;
    }
    node->value.Refer(m_tree.arena.CopyText(text, length), length);
  }

  void TopDescriptionAttributes(const Attributes& attrs) {
    const WellKnown& k = m_known;
    for (const XMLAttribute& a : attrs) {
      const QName* an = a.name;
      const std::string_view value(a.value, a.length);
      const bool isAbout = an ? an == m_rdf.about : a.local == "about";
      if (isAbout) {
        if (!value.empty()) {
          if (!m_tree.about.empty() && m_tree.about != value) {
            return Fail(kXMPErr_BadXMP, "Mismatched top level rdf:about values");
          }
          m_tree.about = value;
        }
        continue;
      }
      if (an == nullptr || an->ns == k.xml || an->ns == k.rdf) continue;  // rdf:ID, rdf:nodeID, xml:lang...
      Node* prop = AddProperty(an);
      if (prop == nullptr) return;
      SetValue(prop, a.value, a.length);
    }
  }

  // Attributes of a node element (nested rdf:Description or typed node) are
  // fields of the struct it describes.
  void NodeElementAttributes(Node* node, const Attributes& attrs) {
    const WellKnown& k = m_known;
    const auto isField = [&k](const QName* an) {
      return an != nullptr && an->ns != k.xml && (an->ns != k.rdf || an == k.rdfValue || an == k.rdfType);
    };
    if (attrs.children.Known()) {
      size_t fields = attrs.children.Count();
      for (const XMLAttribute& a : attrs) fields += isField(a.name) ? 1 : 0;
      node->children.ReserveInArena(m_tree.arena, fields);
    }
    for (const XMLAttribute& a : attrs) {
      if (!isField(a.name)) continue;
      Node* field = AddField(node, a.name);
      if (field == nullptr) return;
      SetValue(field, a.value, a.length);
    }
  }

  void OpenProperty(Node* node, const Attributes& attrs) {
    const WellKnown& k = m_known;
    const RDFNames& r = m_rdf;
    Frame frame{FrameKind::Property};
    frame.node = node;
    frame.textStart = m_text.size();
    bool hasResource = false;
    std::vector<const XMLAttribute*>& others = m_others;
    others.clear();
    for (const XMLAttribute& a : attrs) {
      const QName* an = a.name;
      if (an == nullptr) continue;
      const std::string_view value(a.value, a.length);
      if (an == k.xmlLang) {
        node->SetQualifier(an, NormalizeLang(value));
      } else if (an->ns == k.rdf) {
        if (an == r.parseType) {
          if (value != "Resource") {
            return Fail(kXMPErr_BadXMP, "rdf:parseType=\"" + std::string(value) + "\" is not supported in XMP");
          }
          frame.resourceStruct = true;
          node->options |= kXMP_PropValueIsStruct;
        } else if (an == r.resource) {
          hasResource = true;
          SetValue(node, a.value, a.length);
          node->options |= kXMP_PropValueIsURI;
        } else if (an == k.rdfValue) {
          others.push_back(&a);
        }
        // rdf:ID, rdf:nodeID, rdf:datatype, rdf:about carry nothing XMP keeps.
      } else if (an->ns != k.xml) {
        others.push_back(&a);
      }
    }
    if (frame.resourceStruct && attrs.children.Known()) {
      node->children.ReserveInArena(m_tree.arena, attrs.children.Count());
    }
    if (hasResource && frame.resourceStruct) return Fail(kXMPErr_BadRDF, "rdf:resource with rdf:parseType");
    if (!others.empty()) {
      if (frame.resourceStruct) return Fail(kXMPErr_BadRDF, "Property attributes with rdf:parseType");
      frame.emptyOnly = true;
      if (hasResource) {
        // The other attributes become qualifiers of the URI value; an
        // rdf:value among them would stand for a second value, which no
        // serialization can carry.
        for (const XMLAttribute* a : others) {
          if (a->name == k.rdfValue) {
            return Fail(kXMPErr_BadXMP, "Empty property element can't have both rdf:value and rdf:resource");
          }
        }
        std::vector<Node::QualifierValue> qualifiers;
        qualifiers.reserve(others.size());
        for (const XMLAttribute* a : others) qualifiers.push_back({a->name, std::string_view(a->value, a->length), 0});
        node->SetQualifiers(std::move(qualifiers));
      } else {
        node->options |= kXMP_PropValueIsStruct;
        node->children.ReserveInArena(m_tree.arena, others.size());
        for (const XMLAttribute* a : others) {
          Node* field = AddField(node, a->name);
          if (field == nullptr) return;
          SetValue(field, a->value, a->length);
        }
      }
    } else if (hasResource) {
      frame.emptyOnly = true;
    }
    m_frames.push_back(frame);
  }

  void PropertyChild(const QName* name, const Attributes& attrs) {
    Frame& frame = m_frames.back();
    Node* node = frame.node;
    if (frame.resourceStruct) {
      if (!CheckPropertyName(name)) return;
      Node* field = AddField(node, name);
      if (field == nullptr) return;
      return OpenProperty(field, attrs);
    }
    if (frame.emptyOnly) return Fail(kXMPErr_BadRDF, "Element content is not allowed here");
    if (frame.sawElement) return Fail(kXMPErr_BadRDF, "A property element holds only one node element");
    if (!IsWhitespace(FrameText(frame))) {
      return Fail(kXMPErr_BadRDF, "Mixed text and element content");
    }
    m_text.resize(frame.textStart);
    frame.pendingText = std::string_view();
    frame.sawElement = true;
    if (name == nullptr) return Fail(kXMPErr_BadRDF, "Node element without a namespace");
    const WellKnown& k = m_known;
    const RDFNames& r = m_rdf;
    if (name == r.bag || name == r.seq || name == r.alt) {
      XMP_OptionBits form = kXMP_PropValueIsArray;
      if (name != r.bag) form |= kXMP_PropArrayIsOrdered;
      if (name == r.alt) form |= kXMP_PropArrayIsAlternate;
      node->options |= form;
      if (attrs.children.Known()) node->children.ReserveInArena(m_tree.arena, attrs.children.Count());
      Frame array{FrameKind::Array};
      array.node = node;
      m_frames.push_back(array);
      return;
    }
    if (name->ns == k.rdf && name != r.description) {
      return Fail(kXMPErr_BadRDF, "Unexpected rdf:" + name->local + " element");
    }
    node->options |= kXMP_PropValueIsStruct;
    if (name->ns != k.rdf) {
      // A typed node: a struct whose type is the element's name.
      node->SetQualifier(k.rdfType, name->ns->uri + name->local, kXMP_PropValueIsURI);
    }
    Frame element{FrameKind::NodeElement};
    element.node = node;
    m_frames.push_back(element);
    NodeElementAttributes(node, attrs);
  }

  // The text a property element holds so far.
  std::string_view FrameText(const Frame& frame) const {
    if (!frame.pendingText.empty()) return frame.pendingText;
    return std::string_view(m_text).substr(frame.textStart);
  }

  void CloseProperty(const Frame& frame) {
    Node* node = frame.node;
    m_siblings.Forget(node);
    const std::string_view text = FrameText(frame);
    if (!frame.sawElement && !frame.resourceStruct && !frame.emptyOnly) {
      SetValue(node, text.data(), text.size());
    } else if (!IsWhitespace(text)) {
      m_text.resize(frame.textStart);
      return Fail(kXMPErr_BadRDF, "Text is not allowed here");
    }
    m_text.resize(frame.textStart);
    if (node->IsStruct()) ApplyRDFValue(node);
  }

  // A struct with an rdf:value field is a value with qualifiers: rdf:value
  // gives the node's value (and form), the other fields become qualifiers.
  void ApplyRDFValue(Node* node) {
    const QName* valueName = m_known.rdfValue;
    auto it = std::find_if(node->children.begin(), node->children.end(),
                           [valueName](const Node& c) { return c.name == valueName; });
    if (it == node->children.end()) return;
    Node value = std::move(*it);
    node->children.erase(it);
    NodeList fields = std::move(node->children);
    node->children = std::move(value.children);
    node->value = std::move(value.value);
    node->options = (node->options & ~kFormBits) | (value.options & kFormBits);
    for (const Node& f : fields) {
      if (!f.IsSimple()) return Fail(kXMPErr_BadXMP, "Qualifiers must be simple values");
    }
    std::vector<Node::QualifierValue> qualifiers;
    qualifiers.reserve(value.qualifiers.size() + fields.size());
    for (const Node& q : value.qualifiers) qualifiers.push_back({q.name, q.value, q.options});
    for (const Node& f : fields) qualifiers.push_back({f.name, f.value, f.options});
    node->SetQualifiers(std::move(qualifiers));
  }

  // An alternative whose items all carry xml:lang is alt-text; its
  // x-default item goes first.
  static void NormalizeAltArray(Node* array) {
    if (!(array->options & kXMP_PropArrayIsAlternate) || array->children.empty()) return;
    const QName* lang = Known().xmlLang;
    size_t xdefault = array->children.size();
    for (size_t i = 0; i < array->children.size(); ++i) {
      const Node* l = array->children[i].FindQualifier(lang);
      if (l == nullptr || !array->children[i].IsSimple()) return;
      if (xdefault == array->children.size() && l->value == "x-default") xdefault = i;
    }
    array->options |= kXMP_PropArrayIsAltText;
    if (xdefault != 0 && xdefault < array->children.size()) {
      std::rotate(array->children.begin(), array->children.begin() + static_cast<std::ptrdiff_t>(xdefault),
                  array->children.begin() + static_cast<std::ptrdiff_t>(xdefault) + 1);
    }
  }

  XML_Parser m_parser;
  const WellKnown& m_known = Known();
  const RDFNames& m_rdf = Rdf();
  XMPMetaImpl m_tree;
  std::vector<Frame> m_frames;
  std::string m_text;
  // expat's names seen so far: looked up by view, so that a name seen before
  // costs no allocation; the deque keeps the key texts in place.
  std::unordered_map<std::string_view, const QName*> m_names;
  std::deque<std::string> m_nameText;
  std::unordered_map<const Namespace*, size_t> m_schemaIndex;
  std::vector<XMLAttribute> m_expatAttributes;
  std::vector<const XMLAttribute*> m_others;
  SiblingNames m_siblings;
  ParseError m_error;
  bool m_sawRDF = false;
};

void XMLCALL OnStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
  static_cast<RDFReader*>(ud)->StartExpatElement(name, attrs);
}
void XMLCALL OnEnd(void* ud, const XML_Char*) { static_cast<RDFReader*>(ud)->EndElement(); }
void XMLCALL OnText(void* ud, const XML_Char* s, int len) {
  static_cast<RDFReader*>(ud)->Text(s, static_cast<size_t>(len));
}
void XMLCALL OnDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<RDFReader*>(ud)->Fail(kXMPErr_BadXML, "DOCTYPE is not allowed");
}
void XMLCALL OnEntityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
  static_cast<RDFReader*>(ud)->Fail(kXMPErr_BadXML, "Entity declarations are not allowed");
}

struct ParserHolder {
  XML_Parser parser;
  ~ParserHolder() { XML_ParserFree(parser); }
};

std::string Where(std::string_view text, size_t offset) {
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return " at line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// UTF-8 only: invalid sequences and NUL bytes are refused before expat sees
// the bytes, so every error names the offending place precisely.
void CheckEncoding(std::string_view packet) {
  const size_t nul = packet.find('\0');
  const size_t badOffset = FindInvalidUTF8(packet);
  if (nul != std::string_view::npos && nul <= badOffset) {
    throw XMP_Error(kXMPErr_BadUnicode, ("NUL byte in XMP packet" + Where(packet, nul)).c_str());
  }
  if (badOffset != packet.size()) {
    throw XMP_Error(kXMPErr_BadUnicode, ("Invalid UTF-8 in XMP packet" + Where(packet, badOffset)).c_str());
  }
}

// Replaces meta's tree with a complete result.
void Commit(XMPMetaImpl& result, size_t packetSize, XMPMetaImpl* meta) {
  result.PruneEmptySchemas();
  meta->root.children.swap(result.root.children);
  meta->arena.Swap(result.arena);
  meta->about.swap(result.about);
  meta->pins.Swap(result.pins);
  meta->parsedSize = packetSize;
  meta->serializedSize.store(0, std::memory_order_relaxed);
}

}  // namespace

void ParseRDF(std::string_view packet, XMP_OptionBits, XMPMetaImpl* meta) {
  if (packet.size() > kMaxPacketSize) throw XMP_Error(kXMPErr_BadXMP, "XMP packet larger than 1 GiB");
  if (packet.empty()) {  // an empty packet holds no properties
    meta->Clear();
    return;
  }

  // Plain packets are read in place (which takes only valid UTF-8 without
  // NUL bytes); a failure, or anything the in-place reader does not vouch
  // for, is checked for its encoding and read again by expat, which
  // reports it.
  {
    RDFReader reader(nullptr);
    if (ReadInSitu(packet, reader) && !reader.Failed()) return Commit(reader.Result(), packet.size(), meta);
  }
  CheckEncoding(packet);

  ParserHolder holder{XML_ParserCreateNS("UTF-8", kNSSeparator)};
  if (holder.parser == nullptr) throw XMP_Error(kXMPErr_NoMemory, "Cannot create the XML parser");
  XML_Parser p = holder.parser;
  RDFReader reader(p);
  XML_SetUserData(p, &reader);
  XML_SetReturnNSTriplet(p, 1);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(p, OnStart, OnEnd);
  XML_SetCharacterDataHandler(p, OnText);
  XML_SetStartDoctypeDeclHandler(p, OnDoctype);
  XML_SetEntityDeclHandler(p, OnEntityDecl);

  // expat takes int lengths: feed big packets in pieces.
  constexpr size_t kChunk = size_t(1) << 28;
  size_t offset = 0;
  bool ok = true;
  do {
    const size_t n = std::min(kChunk, packet.size() - offset);
    const bool last = offset + n == packet.size();
    ok = XML_Parse(p, packet.data() + offset, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    offset += n;
  } while (ok && offset < packet.size());

  if (reader.Failed()) throw XMP_Error(reader.Error().id, reader.Error().message.c_str());
  if (!ok) {
    const std::string message = std::string("XML parsing failure: ") + XML_ErrorString(XML_GetErrorCode(p)) +
                                " at line " + std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                                std::to_string(XML_GetCurrentColumnNumber(p) + 1);
    throw XMP_Error(kXMPErr_BadXML, message.c_str());
  }
  Commit(reader.Result(), packet.size(), meta);
}

}  // namespace xmptk
