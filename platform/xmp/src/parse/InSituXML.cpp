#include "parse/InSituXML.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xmptk {
namespace {

constexpr char kSeparator = '\x01';  // as in expat's expanded names
constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXMLNSNamespace = "http://www.w3.org/2000/xmlns/";

// No comment, CDATA section, DOCTYPE, "]]>", control character or U+FFFE /
// U+FFFF: the bytes pugixml reads here without checking them as expat does.
// One pass with a table; flagged bytes are looked at closely. References
// are checked where they are decoded.
bool PlainBytes(std::string_view packet) {
  static const std::array<unsigned char, 256> kFlagged = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 1;
    table['\t'] = table['\n'] = table['\r'] = 0;
    table['!'] = table[']'] = table[0xEF] = 1;
    return table;
  }();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(packet.data());
  const size_t n = packet.size();
  for (size_t i = 0; i < n; ++i) {
    if (kFlagged[p[i]] == 0) continue;
    switch (p[i]) {
      case '!':
        if (i > 0 && p[i - 1] == '<') return false;
        break;
      case ']':
        if (i + 2 < n && p[i + 1] == ']' && p[i + 2] == '>') return false;
        break;
      case 0xEF:
        if (i + 2 < n && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) return false;
        break;
      default:  // control characters
        return false;
    }
  }
  return true;
}

// A character XML allows (the code point of a character reference).
bool IsXMLChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Replaces the references of a NUL-terminated text in place (the decoded
// form is never longer) and returns its new length; false for a reference
// other than the five predefined entities and well-formed character
// references to characters XML allows.
bool DecodeReferences(char* text, size_t* length) {
  char* out = std::strchr(text, '&');
  if (out == nullptr) {
    *length = std::strlen(text);
    return true;
  }
  const char* in = out;
  while (*in != 0) {
    if (*in != '&') {
      *out++ = *in++;
      continue;
    }
    const char* end = std::strchr(in, ';');
    if (end == nullptr) return false;
    const std::string_view name(in + 1, static_cast<size_t>(end - in - 1));
    if (name == "amp") {
      *out++ = '&';
    } else if (name == "lt") {
      *out++ = '<';
    } else if (name == "gt") {
      *out++ = '>';
    } else if (name == "quot") {
      *out++ = '"';
    } else if (name == "apos") {
      *out++ = '\'';
    } else {
      if (name.size() < 2 || name[0] != '#') return false;
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return false;
      unsigned long code = 0;
      for (char d : digits) {
        unsigned value;
        if (d >= '0' && d <= '9') {
          value = static_cast<unsigned>(d - '0');
        } else if (hex && d >= 'a' && d <= 'f') {
          value = static_cast<unsigned>(d - 'a' + 10);
        } else if (hex && d >= 'A' && d <= 'F') {
          value = static_cast<unsigned>(d - 'A' + 10);
        } else {
          return false;
        }
        code = code * (hex ? 16 : 10) + value;
      }
      if (!IsXMLChar(code)) return false;
      // UTF-8
      if (code < 0x80) {
        *out++ = static_cast<char>(code);
      } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    in = end + 1;
  }
  *out = 0;
  *length = static_cast<size_t>(out - text);
  return true;
}

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// An ASCII NCName.
bool IsPlainNCName(std::string_view s) {
  if (s.empty() || !IsNameStart(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), IsNameChar);
}

// Splits an ASCII "prefix:local" or "local"; false for anything else.
bool SplitQName(std::string_view name, std::string_view* prefix, std::string_view* local) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    *prefix = std::string_view();
    *local = name;
  } else {
    *prefix = name.substr(0, colon);
    *local = name.substr(colon + 1);
    if (!IsPlainNCName(*prefix)) return false;
  }
  return IsPlainNCName(*local);
}

bool IsWhitespace(const char* s) {
  for (; *s != 0; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// A processing instruction expat takes: an ASCII NCName target other than
// "xml" in any case (pugixml has checked the space after the target).
bool PlainPI(const pugi::xml_node& pi) {
  const std::string_view target = pi.name();
  if (!IsPlainNCName(target)) return false;
  return !(target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l');
}

// Namespace scoping as the namespace-aware expat applies it, for the plain
// declarations this reader takes: a stack of URIs per prefix ("" for the
// default namespace), with the prefixes each open element declared.
class Scopes {
 public:
  void Open() { m_marks.push_back(m_declared.size()); }
  void Declare(std::string_view prefix, std::string_view uri) {
    m_bound[prefix].push_back(uri);
    m_declared.emplace_back(prefix, uri);
  }
  void Close() {
    const size_t mark = m_marks.back();
    m_marks.pop_back();
    while (m_declared.size() > mark) {
      m_bound[m_declared.back().first].pop_back();
      m_declared.pop_back();
    }
  }
  // The URI bound to prefix; false when unbound. An empty URI for the
  // default namespace means "no namespace".
  bool Find(std::string_view prefix, std::string_view* uri) const {
    if (prefix == "xml") {
      *uri = kXMLNamespace;
      return true;
    }
    if (m_declared.size() <= kScanLimit) {  // the usual few declarations: no hashing
      for (size_t i = m_declared.size(); i-- > 0;) {
        if (m_declared[i].first == prefix) {
          *uri = m_declared[i].second;
          return true;
        }
      }
      *uri = std::string_view();
      return prefix.empty();
    }
    auto it = m_bound.find(prefix);
    if (it == m_bound.end() || it->second.empty()) {
      *uri = std::string_view();
      return prefix.empty();
    }
    *uri = it->second.back();
    return true;
  }

 private:
  static constexpr size_t kScanLimit = 16;
  std::unordered_map<std::string_view, std::vector<std::string_view>> m_bound;
  std::vector<std::pair<std::string_view, std::string_view>> m_declared;  // prefix, URI
  std::vector<size_t> m_marks;
};

class InSituReader {
 public:
  explicit InSituReader(XMLEventSink& sink) : m_sink(sink) {}

  // False when the element tree needs expat's reading.
  bool Walk(const pugi::xml_node& root) {
    if (!Enter(root)) return false;
    pugi::xml_node current = root;
    pugi::xml_node next = root.first_child();
    for (;;) {
      if (m_sink.Failed()) return true;
      if (next) {
        switch (next.type()) {
          case pugi::node_element:
            if (!Enter(next)) return false;
            current = next;
            next = current.first_child();
            continue;
          case pugi::node_pcdata: {
            char* text = const_cast<char*>(next.value());  // in our own buffer
            size_t length = 0;
            if (!DecodeReferences(text, &length)) return false;
            m_sink.Text(text, length);
            break;
          }
          case pugi::node_pi:
            if (!PlainPI(next)) return false;
            break;
          default:
            return false;
        }
        next = next.next_sibling();
        continue;
      }
      m_sink.EndElement();
      m_scopes.Close();
      if (current == root) return true;
      next = current.next_sibling();
      current = current.parent();
    }
  }

 private:
  struct Attribute {
    std::string_view qualified, prefix, local, uri, value;
  };

  bool Enter(const pugi::xml_node& element) {
    std::string_view elementPrefix, elementLocal;
    if (!SplitQName(element.name(), &elementPrefix, &elementLocal)) return false;
    if (elementPrefix == "xmlns" || (elementPrefix.empty() && elementLocal == "xmlns")) return false;
    m_scopes.Open();
    m_attributes.clear();
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      Attribute attribute{a.name(), {}, {}, {}, a.value()};
      if (!SplitQName(attribute.qualified, &attribute.prefix, &attribute.local)) return false;
      if (attribute.value.find('<') != std::string_view::npos) return false;
      size_t length = 0;
      if (!DecodeReferences(const_cast<char*>(a.value()), &length)) return false;  // in our own buffer
      attribute.value = std::string_view(a.value(), length);
      const bool defaultDeclaration = attribute.prefix.empty() && attribute.local == "xmlns";
      if (attribute.prefix == "xmlns" || defaultDeclaration) {
        // Plain declarations only: the reserved prefixes and namespaces, and
        // an empty URI for a prefix, are left to expat.
        const std::string_view declared = defaultDeclaration ? std::string_view() : attribute.local;
        if (declared == "xml" || declared == "xmlns") return false;
        if (attribute.value == kXMLNamespace || attribute.value == kXMLNSNamespace) return false;
        if (!defaultDeclaration && attribute.value.empty()) return false;
        m_scopes.Declare(declared, attribute.value);
        m_declarations.push_back(attribute.qualified);
        continue;
      }
      m_attributes.push_back(attribute);
    }
    if (!Distinct()) return false;
    m_declarations.clear();

    std::string_view elementURI;
    if (!m_scopes.Find(elementPrefix, &elementURI)) return false;
    Expand(&m_elementName, elementURI, elementLocal, elementPrefix);
    m_attributeNames.resize(std::max(m_attributeNames.size(), m_attributes.size()));
    m_attributeArray.clear();
    for (size_t i = 0; i < m_attributes.size(); ++i) {
      Attribute& attribute = m_attributes[i];
      // Unprefixed attributes are in no namespace.
      if (!attribute.prefix.empty() && !m_scopes.Find(attribute.prefix, &attribute.uri)) return false;
      Expand(&m_attributeNames[i], attribute.uri, attribute.local, attribute.prefix);
      m_attributeArray.push_back(m_attributeNames[i].c_str());
      m_attributeArray.push_back(attribute.value.data());  // in place, NUL-terminated
    }
    if (!DistinctExpanded()) return false;
    m_attributeArray.push_back(nullptr);
    m_sink.StartElement(m_elementName.c_str(), m_attributeArray.data());
    return true;
  }

  // expat's form of a name: "uri\1local\1prefix", "uri\1local" or "local".
  static void Expand(std::string* out, std::string_view uri, std::string_view local, std::string_view prefix) {
    out->clear();
    if (!uri.empty()) {
      out->append(uri);
      out->push_back(kSeparator);
    }
    out->append(local);
    if (!uri.empty() && !prefix.empty()) {
      out->push_back(kSeparator);
      out->append(prefix);
    }
  }

  // No attribute written twice (declarations included).
  bool Distinct() {
    for (const Attribute& a : m_attributes) m_declarations.push_back(a.qualified);
    return AllDifferent(&m_declarations);
  }
  // No two attributes with one namespace and local name (whatever their
  // prefixes).
  bool DistinctExpanded() {
    if (m_attributes.size() < 2) return true;
    m_expanded.resize(std::max(m_expanded.size(), m_attributes.size()));
    m_views.clear();
    for (size_t i = 0; i < m_attributes.size(); ++i) {
      const Attribute& a = m_attributes[i];
      if (a.uri.empty()) continue;
      Expand(&m_expanded[i], a.uri, a.local, std::string_view());
      m_views.push_back(m_expanded[i]);
    }
    return AllDifferent(&m_views);
  }
  static bool AllDifferent(std::vector<std::string_view>* names) {
    if (names->size() < 2) return true;
    if (names->size() <= 8) {
      for (size_t i = 0; i < names->size(); ++i)
        for (size_t j = i + 1; j < names->size(); ++j)
          if ((*names)[i] == (*names)[j]) return false;
      return true;
    }
    std::sort(names->begin(), names->end());
    return std::adjacent_find(names->begin(), names->end()) == names->end();
  }

  XMLEventSink& m_sink;
  Scopes m_scopes;
  std::vector<Attribute> m_attributes;
  std::vector<std::string_view> m_declarations;
  std::vector<std::string> m_expanded;
  std::vector<std::string_view> m_views;
  std::string m_elementName;
  std::vector<std::string> m_attributeNames;
  std::vector<const char*> m_attributeArray;
};

}  // namespace

bool ReadInSitu(std::string_view packet, XMLEventSink& sink) {
  if (packet.size() > kMaxInSituPacket || !PlainBytes(packet)) return false;
  // A copy for pugixml to parse in place, with the terminating NUL counted
  // in its size so that the last byte survives fragment parsing.
  std::unique_ptr<char[]> buffer(new char[packet.size() + 1]);
  std::memcpy(buffer.get(), packet.data(), packet.size());
  buffer[packet.size()] = 0;
  pugi::xml_document document;
  // References are left in place (to be checked and decoded here, after the
  // check for a literal '<' in attribute values); a fragment, so that text
  // outside the root element is kept and seen here; end-of-line and
  // attribute white space normalized as expat does.
  const unsigned options = pugi::parse_ws_pcdata | pugi::parse_pi | pugi::parse_eol | pugi::parse_wconv_attribute |
                           pugi::parse_declaration | pugi::parse_fragment;
  if (!document.load_buffer_inplace(buffer.get(), packet.size() + 1, options, pugi::encoding_utf8)) return false;

  pugi::xml_node root;
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_pcdata:
        if (!IsWhitespace(child.value())) return false;
        break;
      case pugi::node_pi:
        if (!PlainPI(child)) return false;
        break;
      case pugi::node_element:
        if (root) return false;  // a second root element
        root = child;
        break;
      default:
        return false;
    }
  }
  if (!root) return false;
  return InSituReader(sink).Walk(root);
}

}  // namespace xmptk
