#include "serialize/RDFSerializer.h"

#include <algorithm>
#include <vector>

namespace xmptk {
namespace {

constexpr const char* kPacketHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
constexpr const char* kToolkitName = "qelchrono XMP toolkit 1.0";

class Writer {
 public:
  Writer(const SerializeOptions& o, std::string* out) : m_o(o), m_out(*out) {}

  void Packet(const XMPMetaImpl& meta) {
    const bool wrapper = !(m_o.options & kXMP_OmitPacketWrapper);
    const bool omitMeta = (m_o.options & kXMP_OmitXMPMetaElement) != 0;
    int level = 0;
    if (wrapper) {
      Indent(0);
      m_out += kPacketHeader;
      Newline();
    }
    if (!omitMeta) {
      Indent(0);
      m_out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"";
      m_out += kToolkitName;
      m_out += "\">";
      Newline();
      ++level;
    }
    Indent(level);
    m_out += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    Newline();
    if (meta.root.children.empty()) {
      Indent(level + 1);
      m_out += "<rdf:Description rdf:about=\"";
      AppendEscaped(meta.about, true);
      m_out += "\"/>";
      Newline();
    }
    for (const Node& schema : meta.root.children) Schema(meta, schema, level + 1);
    Indent(level);
    m_out += "</rdf:RDF>";
    Newline();
    if (!omitMeta) {
      Indent(0);
      m_out += "</x:xmpmeta>";
      Newline();
    }
    if (wrapper) {
      XMP_StringLen padding = m_o.padding == 0 ? 2048 : m_o.padding;
      while (padding > 0) {
        const XMP_StringLen line = std::min<XMP_StringLen>(padding, 100);
        m_out.append(line - 1, ' ');
        m_out += '\n';
        padding -= line;
      }
      m_out += (m_o.options & kXMP_ReadOnlyPacket) ? "<?xpacket end=\"r\"?>" : "<?xpacket end=\"w\"?>";
    }
  }

 private:
  void Schema(const XMPMetaImpl& meta, const Node& schema, int level) {
    Indent(level);
    m_out += "<rdf:Description rdf:about=\"";
    AppendEscaped(meta.about, true);
    m_out += '"';
    std::vector<const Namespace*> used;
    used.push_back(schema.name->ns);
    for (const Node& prop : schema.children) CollectNamespaces(prop, &used);
    const Namespace* rdf = Known().rdf;
    const Namespace* xml = Known().xml;
    for (const Namespace* ns : used) {
      if (ns == rdf || ns == xml) continue;
      Newline();
      Indent(level + 2);
      m_out += "xmlns:";
      m_out += ns->prefix;
      m_out += "=\"";
      AppendEscaped(ns->uri, true);
      m_out += '"';
    }
    m_out += '>';
    Newline();
    for (const Node& prop : schema.children) Property(prop, level + 1);
    Indent(level);
    m_out += "</rdf:Description>";
    Newline();
  }

  static void AddNamespace(const Namespace* ns, std::vector<const Namespace*>* used) {
    if (std::find(used->begin(), used->end(), ns) == used->end()) used->push_back(ns);
  }

  // Iterative walk: deep trees must not deepen the C++ stack.
  void CollectNamespaces(const Node& top, std::vector<const Namespace*>* used) {
    m_stack.clear();
    m_stack.push_back(&top);
    while (!m_stack.empty()) {
      const Node* n = m_stack.back();
      m_stack.pop_back();
      if (n->name) AddNamespace(n->name->ns, used);
      for (const Node& q : n->qualifiers) m_stack.push_back(&q);
      for (const Node& c : n->children) m_stack.push_back(&c);
    }
  }

  // Element name of a node: its own name, or rdf:li for an array item.
  static const std::string& ElementName(const Node& n) {
    static const std::string kLi = "rdf:li";
    return n.name ? n.name->qualified : kLi;
  }

  void Property(const Node& node, int level) {
    // Parsed trees are at most kMaxElementDepth deep and built trees are
    // made one level per call, so recursion depth is bounded by the tree's.
    const std::string& element = ElementName(node);
    const WellKnown& k = Known();
    const Node* lang = node.FindQualifier(k.xmlLang);
    const bool generalQualifiers = node.qualifiers.size() > (lang ? 1u : 0u);
    Indent(level);
    m_out += '<';
    m_out += element;
    if (lang) {
      m_out += " xml:lang=\"";
      AppendEscaped(lang->value, true);
      m_out += '"';
    }
    if (generalQualifiers) {
      // Value with qualifiers: <p rdf:parseType="Resource"><rdf:value>...
      m_out += " rdf:parseType=\"Resource\">";
      Newline();
      Node valueNode(k.rdfValue, node.options & kFormBits);
      valueNode.value = node.value;
      valueNode.children = node.children;
      Content(valueNode, "rdf:value", level + 1);
      for (const Node& q : node.qualifiers) {
        if (q.name != k.xmlLang) Property(q, level + 1);
      }
      Indent(level);
      m_out += "</";
      m_out += element;
      m_out += '>';
      Newline();
      return;
    }
    ContentAfterName(node, element, level);
  }

  // Writes a node whose start tag "<name" is to be written here.
  void Content(const Node& node, const std::string& element, int level) {
    Indent(level);
    m_out += '<';
    m_out += element;
    ContentAfterName(node, element, level);
  }

  void ContentAfterName(const Node& node, const std::string& element, int level) {
    if (node.IsStruct()) {
      if (node.children.empty()) {
        m_out += " rdf:parseType=\"Resource\"/>";
        Newline();
        return;
      }
      m_out += " rdf:parseType=\"Resource\">";
      Newline();
      for (const Node& field : node.children) Property(field, level + 1);
      CloseTag(element, level);
    } else if (node.IsArray()) {
      m_out += '>';
      Newline();
      const char* kind = (node.options & kXMP_PropArrayIsAlternate) ? "rdf:Alt"
                         : (node.options & kXMP_PropArrayIsOrdered) ? "rdf:Seq"
                                                                     : "rdf:Bag";
      Indent(level + 1);
      m_out += '<';
      m_out += kind;
      if (node.children.empty()) {
        m_out += "/>";
        Newline();
      } else {
        m_out += '>';
        Newline();
        for (const Node& item : node.children) Property(item, level + 2);
        Indent(level + 1);
        m_out += "</";
        m_out += kind;
        m_out += '>';
        Newline();
      }
      CloseTag(element, level);
    } else if (node.options & kXMP_PropValueIsURI) {
      m_out += " rdf:resource=\"";
      AppendEscaped(node.value, true);
      m_out += "\"/>";
      Newline();
    } else {
      m_out += '>';
      AppendEscaped(node.value, false);
      m_out += "</";
      m_out += element;
      m_out += '>';
      Newline();
    }
  }

  void CloseTag(const std::string& element, int level) {
    Indent(level);
    m_out += "</";
    m_out += element;
    m_out += '>';
    Newline();
  }

  // Escapes &, <, > (and " in attributes); CR, and tab and LF in attributes,
  // as character references so that a reader gets them back unchanged.
  void AppendEscaped(const std::string& s, bool attribute) {
    size_t runStart = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (static_cast<unsigned char>(c) > '>') continue;  // the common case: nothing to escape
      const char* rep = nullptr;
      switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = attribute ? "&quot;" : nullptr; break;
        case '\r': rep = "&#xD;"; break;
        case '\n': rep = attribute ? "&#xA;" : nullptr; break;
        case '\t': rep = attribute ? "&#x9;" : nullptr; break;
        default: break;
      }
      if (rep) {
        m_out.append(s, runStart, i - runStart);
        m_out += rep;
        runStart = i + 1;
      }
    }
    m_out.append(s, runStart, s.size() - runStart);
  }

  void Indent(int level) {
    if (m_o.options & kXMP_OmitAllFormatting) return;
    const size_t count = static_cast<size_t>(level + m_o.baseIndent);
    if (m_o.indent.size() == 1) {
      m_out.append(count, m_o.indent[0]);
    } else {
      for (size_t i = 0; i < count; ++i) m_out += m_o.indent;
    }
  }
  void Newline() {
    if (!(m_o.options & kXMP_OmitAllFormatting)) m_out += m_o.newline;
  }

  const SerializeOptions& m_o;
  std::string& m_out;
  std::vector<const Node*> m_stack;
};

size_t EstimateSize(const Node& root) {
  size_t total = 0;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    total += n->value.size() + 2 * (n->name ? n->name->qualified.size() : 6) + 32;
    for (const Node& q : n->qualifiers) stack.push_back(&q);
    for (const Node& c : n->children) stack.push_back(&c);
  }
  return total;
}

}  // namespace

std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options) {
  std::string out;
  out.reserve(EstimateSize(meta.root) + options.padding + 4096);
  Writer(options, &out).Packet(meta);
  return out;
}

}  // namespace xmptk
