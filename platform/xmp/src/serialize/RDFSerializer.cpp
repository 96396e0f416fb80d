#include "serialize/RDFSerializer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace xmptk {
namespace {

constexpr const char kPacketHeader[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
constexpr const char kToolkitName[] = "qelchrono XMP toolkit 1.0";

// Characters written as references: &, <, > everywhere and CR (which a
// reader would otherwise normalize away); in attribute values also ", and
// tab and LF (which attribute normalization would turn into spaces).
struct EscapeTable {
  std::array<const char*, 256> text{};
  std::array<const char*, 256> attribute{};
  EscapeTable() {
    text['&'] = attribute['&'] = "&amp;";
    text['<'] = attribute['<'] = "&lt;";
    text['>'] = attribute['>'] = "&gt;";
    text['\r'] = attribute['\r'] = "&#xD;";
    attribute['"'] = "&quot;";
    attribute['\n'] = "&#xA;";
    attribute['\t'] = "&#x9;";
  }
};
const EscapeTable kEscapes;

// Writes straight into the caller's string: it grows by steps small enough
// to stay in cache while the string zero-fills them and they are written
// over, so a caller that reuses its string reuses its pages, and there is no
// second copy of the document. Each of the many short pieces of an RDF/XML
// document costs a bounds check and a small copy.
class Output {
 public:
  explicit Output(const TextSink& sink) : m_sink(sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(const char* p, size_t n) {
    if (n > m_capacity - m_used) Grow(n);
    CopyInto(m_data + m_used, p, n);
    m_used += n;
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(char c) {
    if (m_used == m_capacity) Grow(1);
    m_data[m_used++] = c;
  }
  template <size_t N>
  void Literal(const char (&s)[N]) {
    Put(s, N - 1);
  }
  void Fill(size_t n, char c) {
    if (n > m_capacity - m_used) Grow(n);
    std::memset(m_data + m_used, c, n);
    m_used += n;
  }
  // Cuts the string to what was written.
  void Finish() {
    m_data = m_sink.resize(m_sink.string, m_used);
    m_capacity = m_used;
  }

 private:
  static constexpr size_t kStep = size_t(1) << 16;

  void Grow(size_t n) {
    const size_t step = std::max(n, kStep);
    if (step > SIZE_MAX - m_used) throw std::bad_alloc();
    m_data = m_sink.resize(m_sink.string, m_used + step);
    if (m_data == nullptr) throw std::bad_alloc();
    m_capacity = m_used + step;
  }

  // Most pieces are a few bytes long (names, short values, indentation):
  // copy them with two fixed-size, possibly overlapping moves instead of a
  // call to memcpy.
  static void CopyInto(char* to, const char* from, size_t n) {
    if (n >= 16 && n <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 32) {
      std::memcpy(to, from, n);
    }
  }

  TextSink m_sink;
  char* m_data = nullptr;
  size_t m_used = 0;
  size_t m_capacity = 0;
};

// The namespaces a schema's subtree uses, in order of first appearance in
// the walk below; a set takes over from the linear search once a subtree
// uses many of them.
class NamespaceList {
 public:
  void Add(const Namespace* ns) {
    if (m_list.size() < kLinearLimit) {
      if (std::find(m_list.begin(), m_list.end(), ns) != m_list.end()) return;
    } else {
      if (m_seen.empty()) m_seen.insert(m_list.begin(), m_list.end());
      if (!m_seen.insert(ns).second) return;
    }
    m_list.push_back(ns);
  }
  const std::vector<const Namespace*>& List() const { return m_list; }

 private:
  static constexpr size_t kLinearLimit = 16;
  std::vector<const Namespace*> m_list;
  std::unordered_set<const Namespace*> m_seen;
};

// What the writer needs to know about a schema before writing it.
struct SchemaPlan {
  std::vector<const Namespace*> namespaces;
};

class Writer {
 public:
  Writer(const SerializeOptions& o, const TextSink& out)
      : m_o(o), m_format(!(o.options & kXMP_OmitAllFormatting)), m_out(out), m_known(Known()) {
    // Indentation comes from a prepared run of indent units, written in
    // pieces of at most that run for deeper levels.
    for (int i = 0; i < 64; ++i) m_indentRun += m_o.indent;
  }

  // Walks the tree once before writing: the namespaces each schema
  // declares (its rdf:Description names them before any of its properties).
  void Plan(const XMPMetaImpl& meta) {
    m_plans.clear();
    m_plans.reserve(meta.root.children.size());
    std::vector<const Node*> stack;
    for (const Node& schema : meta.root.children) {
      NamespaceList used;
      used.Add(schema.name->ns);
      for (const Node& prop : schema.children) {
        // The walk order (last child first, qualifiers after children)
        // fixes the order of the xmlns declarations.
        stack.clear();
        stack.push_back(&prop);
        while (!stack.empty()) {
          const Node* n = stack.back();
          stack.pop_back();
          if (n->name) used.Add(n->name->ns);
          for (const Node& q : n->qualifiers) stack.push_back(&q);
          for (const Node& c : n->children) stack.push_back(&c);
        }
      }
      m_plans.push_back(SchemaPlan{used.List()});
    }
  }

  void Packet(const XMPMetaImpl& meta) {
    const bool wrapper = !(m_o.options & kXMP_OmitPacketWrapper);
    const bool omitMeta = (m_o.options & kXMP_OmitXMPMetaElement) != 0;
    int level = 0;
    if (wrapper) {
      Indent(0);
      m_out.Literal(kPacketHeader);
      Newline();
    }
    if (!omitMeta) {
      Indent(0);
      m_out.Literal("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"");
      m_out.Literal(kToolkitName);
      m_out.Literal("\">");
      Newline();
      ++level;
    }
    Indent(level);
    m_out.Literal("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    Newline();
    if (meta.root.children.empty()) {
      Indent(level + 1);
      m_out.Literal("<rdf:Description rdf:about=\"");
      AppendEscaped(meta.about, kEscapes.attribute);
      m_out.Literal("\"/>");
      Newline();
    }
    for (size_t i = 0; i < meta.root.children.size(); ++i) {
      Schema(meta, meta.root.children[i], m_plans[i], level + 1);
    }
    Indent(level);
    m_out.Literal("</rdf:RDF>");
    Newline();
    if (!omitMeta) {
      Indent(0);
      m_out.Literal("</x:xmpmeta>");
      Newline();
    }
    if (wrapper) {
      XMP_StringLen padding = m_o.padding == 0 ? 2048 : m_o.padding;
      while (padding > 0) {
        const XMP_StringLen line = std::min<XMP_StringLen>(padding, 100);
        m_out.Fill(line - 1, ' ');
        m_out.Put('\n');
        padding -= line;
      }
      if (m_o.options & kXMP_ReadOnlyPacket) {
        m_out.Literal("<?xpacket end=\"r\"?>");
      } else {
        m_out.Literal("<?xpacket end=\"w\"?>");
      }
    }
    m_out.Finish();
  }

 private:
  void Schema(const XMPMetaImpl& meta, const Node& schema, const SchemaPlan& plan, int level) {
    Indent(level);
    m_out.Literal("<rdf:Description rdf:about=\"");
    AppendEscaped(meta.about, kEscapes.attribute);
    m_out.Put('"');
    for (const Namespace* ns : plan.namespaces) {
      if (ns == m_known.rdf || ns == m_known.xml) continue;
      Newline();
      Indent(level + 2);
      m_out.Literal("xmlns:");
      m_out.Put(ns->prefix);
      m_out.Literal("=\"");
      AppendEscaped(ns->uri, kEscapes.attribute);
      m_out.Put('"');
    }
    m_out.Put('>');
    Newline();
    for (const Node& prop : schema.children) Property(prop, level + 1);
    Indent(level);
    m_out.Literal("</rdf:Description>");
    Newline();
  }

  // Element name of a node: its own name, or rdf:li for an array item.
  const std::string& ElementName(const Node& n) const { return n.name ? n.name->qualified : m_li; }

  void Property(const Node& node, int level) {
    // Parsed trees are at most kMaxElementDepth deep and built trees are
    // made one level per call, so recursion depth is bounded by the tree's.
    const std::string& element = ElementName(node);
    const Node* lang = node.qualifiers.empty() ? nullptr : node.FindQualifier(m_known.xmlLang);
    const bool generalQualifiers = node.qualifiers.size() > (lang ? 1u : 0u);
    Indent(level);
    m_out.Put('<');
    m_out.Put(element);
    if (lang) {
      m_out.Literal(" xml:lang=\"");
      AppendEscaped(lang->value, kEscapes.attribute);
      m_out.Put('"');
    }
    if (generalQualifiers) {
      // Value with qualifiers: <p rdf:parseType="Resource"><rdf:value>...
      // The node's own content is written as the rdf:value element.
      m_out.Literal(" rdf:parseType=\"Resource\">");
      Newline();
      Indent(level + 1);
      m_out.Put('<');
      m_out.Put(m_rdfValue);
      ContentAfterName(node, m_rdfValue, level + 1);
      for (const Node& q : node.qualifiers) {
        if (q.name != m_known.xmlLang) Property(q, level + 1);
      }
      CloseTag(element, level);
      return;
    }
    ContentAfterName(node, element, level);
  }

  // Writes what follows "<name" of a node: its form and content (the
  // qualifiers are handled by the caller).
  void ContentAfterName(const Node& node, const std::string& element, int level) {
    if (node.IsStruct()) {
      if (node.children.empty()) {
        m_out.Literal(" rdf:parseType=\"Resource\"/>");
        Newline();
        return;
      }
      m_out.Literal(" rdf:parseType=\"Resource\">");
      Newline();
      for (const Node& field : node.children) Property(field, level + 1);
      CloseTag(element, level);
    } else if (node.IsArray()) {
      m_out.Put('>');
      Newline();
      const char* kind = (node.options & kXMP_PropArrayIsAlternate) ? "rdf:Alt"
                         : (node.options & kXMP_PropArrayIsOrdered) ? "rdf:Seq"
                                                                     : "rdf:Bag";
      constexpr size_t kKindLength = 7;
      Indent(level + 1);
      m_out.Put('<');
      m_out.Put(kind, kKindLength);
      if (node.children.empty()) {
        m_out.Literal("/>");
        Newline();
      } else {
        m_out.Put('>');
        Newline();
        for (const Node& item : node.children) Property(item, level + 2);
        Indent(level + 1);
        m_out.Literal("</");
        m_out.Put(kind, kKindLength);
        m_out.Put('>');
        Newline();
      }
      CloseTag(element, level);
    } else if (node.options & kXMP_PropValueIsURI) {
      m_out.Literal(" rdf:resource=\"");
      AppendEscaped(node.value, kEscapes.attribute);
      m_out.Literal("\"/>");
      Newline();
    } else {
      m_out.Put('>');
      AppendEscaped(node.value, kEscapes.text);
      m_out.Literal("</");
      m_out.Put(element);
      m_out.Put('>');
      Newline();
    }
  }

  void CloseTag(const std::string& element, int level) {
    Indent(level);
    m_out.Literal("</");
    m_out.Put(element);
    m_out.Put('>');
    Newline();
  }

  // Copies the runs between characters that need a reference in one piece.
  void AppendEscaped(std::string_view s, const std::array<const char*, 256>& table) {
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
      const char* run = p;
      while (p < end && table[static_cast<unsigned char>(*p)] == nullptr) ++p;
      m_out.Put(run, static_cast<size_t>(p - run));
      if (p == end) break;
      const char* rep = table[static_cast<unsigned char>(*p)];
      m_out.Put(rep, std::strlen(rep));
      ++p;
    }
  }

  void Indent(int level) {
    if (!m_format) return;
    size_t bytes = static_cast<size_t>(level + m_o.baseIndent) * m_o.indent.size();
    while (bytes > 0) {
      const size_t take = std::min(bytes, m_indentRun.size());
      m_out.Put(m_indentRun.data(), take);
      bytes -= take;
    }
  }
  void Newline() {
    if (m_format) m_out.Put(m_o.newline);
  }

  const SerializeOptions& m_o;
  const bool m_format;
  Output m_out;
  const WellKnown& m_known;
  std::string m_indentRun;
  std::vector<SchemaPlan> m_plans;
  const std::string m_li = "rdf:li";
  const std::string m_rdfValue = "rdf:value";
};

}  // namespace

void SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options, const TextSink& out) {
  Writer writer(options, out);
  try {
    writer.Plan(meta);
    writer.Packet(meta);
  } catch (...) {
    out.resize(out.string, 0);  // no half document
    throw;
  }
}

std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options) {
  std::string text;
  SerializeRDF(meta, options, TextSink{&text, [](void* string, size_t size) {
                                         std::string& s = *static_cast<std::string*>(string);
                                         s.resize(size);
                                         return &s[0];
                                       }});
  return text;
}

}  // namespace xmptk
