#include "serialize/RDFSerializer.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Collects output in a small buffer that stays in cache and hands it to the
// result string in large appends, so that each of the many short pieces of
// an RDF/XML document costs a bounds check and a memcpy, not a string call.
class Output {
 public:
  explicit Output(std::string* out) : m_out(*out), m_buf(new char[kChunk]) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(const char* p, size_t n) {
    if (n <= kChunk - m_used) {
      CopyInto(m_buf.get() + m_used, p, n);
      m_used += n;
    } else {
      Spill(p, n);
    }
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(char c) {
    if (m_used == kChunk) Flush();
    m_buf[m_used++] = c;
  }
  template <size_t N>
  void Literal(const char (&s)[N]) {
    Put(s, N - 1);
  }
  void Fill(size_t n, char c) {
    while (n > 0) {
      if (m_used == kChunk) Flush();
      const size_t take = std::min(n, kChunk - m_used);
      std::memset(m_buf.get() + m_used, c, take);
      m_used += take;
      n -= take;
    }
  }
  void Flush() {
    m_out.append(m_buf.get(), m_used);
    m_used = 0;
  }

 private:
  static constexpr size_t kChunk = size_t(1) << 16;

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

  void Spill(const char* p, size_t n) {
    Flush();
    if (n >= kChunk / 2) {
      m_out.append(p, n);  // a long piece goes straight to the result
    } else {
      std::memcpy(m_buf.get(), p, n);
      m_used = n;
    }
  }

  std::string& m_out;
  std::unique_ptr<char[]> m_buf;
  size_t m_used = 0;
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
  Writer(const SerializeOptions& o, std::string* out)
      : m_o(o), m_format(!(o.options & kXMP_OmitAllFormatting)), m_out(out), m_known(Known()) {
    // Indentation comes from a prepared run of indent units, written in
    // pieces of at most that run for deeper levels.
    for (int i = 0; i < 64; ++i) m_indentRun += m_o.indent;
  }

  // Walks the tree once before writing: the namespaces each schema
  // declares, and an upper estimate of the output size so that the result
  // is allocated once.
  size_t Plan(const XMPMetaImpl& meta) {
    const size_t unit = m_format ? m_o.indent.size() : 0;
    const size_t newline = m_format ? m_o.newline.size() : 0;
    const size_t base = static_cast<size_t>(m_o.baseIndent);
    size_t total = 4096 + 4 * meta.about.size();
    m_plans.clear();
    m_plans.reserve(meta.root.children.size());
    std::vector<std::pair<const Node*, size_t>> stack;
    for (const Node& schema : meta.root.children) {
      NamespaceList used;
      used.Add(schema.name->ns);
      for (const Node& prop : schema.children) {
        // The walk order (last child first, qualifiers after children)
        // fixes the order of the xmlns declarations.
        stack.clear();
        stack.emplace_back(&prop, 1);
        while (!stack.empty()) {
          const Node* n = stack.back().first;
          const size_t depth = stack.back().second;
          stack.pop_back();
          if (n->name) used.Add(n->name->ns);
          const size_t name = n->name ? n->name->qualified.size() : 6;
          // Start and end tag (or the empty element) with their markup,
          // the value with room for a few escapes, and the lines the node
          // writes itself: one for a simple value, two for a struct, two
          // more for an array's container, two more for the rdf:value
          // form of a value with qualifiers.
          size_t lines = n->IsArray() ? 4 : n->IsStruct() ? 2 : 1;
          size_t markup = n->IsSimple() ? 8 : 32;
          if (!n->qualifiers.empty()) {
            lines += 2;
            markup += 48;
          }
          total += 2 * name + markup + n->value.size() + n->value.size() / 8 +
                   lines * ((depth + base + 3) * unit + newline);
          for (const Node& q : n->qualifiers) stack.emplace_back(&q, depth + 1);
          const size_t childDepth = n->IsArray() ? depth + 2 : depth + 1;
          for (const Node& c : n->children) stack.emplace_back(&c, childDepth);
        }
      }
      total += 256 + 2 * (base + 2) * unit + 2 * newline + 4 * meta.about.size();
      for (const Namespace* ns : used.List()) total += ns->prefix.size() + ns->uri.size() + 16 + newline + (base + 3) * unit;
      m_plans.push_back(SchemaPlan{used.List()});
    }
    const XMP_StringLen padding = m_o.padding == 0 ? 2048 : m_o.padding;
    return total + padding + padding / 99 + 1;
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
    m_out.Flush();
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
  void AppendEscaped(const std::string& s, const std::array<const char*, 256>& table) {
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

std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options) {
  std::string out;
  {
    Writer writer(options, &out);
    out.reserve(writer.Plan(meta));
    writer.Packet(meta);
  }
  return out;
}

}  // namespace xmptk
