#include "interchange/XmlInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <utf8.h>

#include "interchange/ImportError.h"

namespace qelchrono {
namespace interchange {

XmlInput::XmlInput(const std::string& text) : m_text(text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos)
    ImportError(LineWhere(1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'))),
                "a NUL byte in the text");
  // No DOCTYPE processing: pugixml knows no entity declarations, so a
  // document cannot expand into more than its own text. Attribute values
  // are normalised as XML says (line breaks and tabs written as such become
  // spaces), references are left for Decoded().
  const unsigned flags = (pugi::parse_default | pugi::parse_wconv_attribute) & ~pugi::parse_escapes;
  const pugi::xml_parse_result result = m_document.load_buffer(text.data(), text.size(), flags);
  if (!result) {
    const auto end = text.begin() + std::min<std::ptrdiff_t>(result.offset, static_cast<std::ptrdiff_t>(text.size()));
    ImportError(LineWhere(1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'))),
                std::string("malformed XML: ") + result.description());
  }
}

std::int64_t XmlInput::CheckedTicks(ticks::Wide value, const pugi::xml_node& node) const {
  // Where() counts lines up to the node: only worth it for an error.
  if (value > ticks::kInt64Max - 1 || value < -ticks::kInt64Max) ImportError(Where(node), "time out of range");
  return static_cast<std::int64_t>(value);
}

std::string XmlInput::Where(const pugi::xml_node& node) const {
  const std::ptrdiff_t offset = node.offset_debug();
  if (offset < 0) return "line ?";
  const auto end = m_text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(m_text.size()));
  return LineWhere(1 + static_cast<std::size_t>(std::count(m_text.begin(), end, '\n')));
}

std::string XmlInput::Attribute(const pugi::xml_node& node, const char* name) const {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? Decoded(attribute.value(), node) : std::string();
}

std::string XmlInput::Text(const pugi::xml_node& node) const {
  std::string text;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) text += Decoded(child.value(), node);
    else if (child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

// The five predefined entities and character references; a reference to
// no character XML allows (0, a surrogate, past U+10FFFF) is refused, an
// unknown entity kept as written.
std::string XmlInput::Decoded(const char* raw, const pugi::xml_node& node) const {
  std::string out;
  const std::size_t length = std::strlen(raw);  // pugixml's own texts hold no NUL: the input has none
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const char* semicolon = static_cast<const char*>(std::memchr(raw + i, ';', std::min<std::size_t>(length - i, 32)));
    if (!semicolon) {
      out += '&';
      continue;
    }
    const std::string name(raw + i + 1, semicolon);
    const std::size_t next = static_cast<std::size_t>(semicolon - raw);
    if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits = name.substr(hex ? 2 : 1);
      bool good = !digits.empty();
      // Leading zeros say nothing: "&#00000065;" is 'A'.
      const std::size_t first = digits.find_first_not_of('0');
      digits = first == std::string::npos ? "0" : digits.substr(first);
      std::uint32_t code = 0;
      good = good && digits.size() <= 8;
      for (char c : digits) {
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value < 0) good = false;
        else code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
      }
      if (!good) ImportError(Where(node), "bad character reference " + Quote("&" + name + ";"));
      if (code == 0) ImportError(Where(node), "a NUL character (" + Quote("&" + name + ";") + ") in a text");
      if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        ImportError(Where(node), "a reference to no character: " + Quote("&" + name + ";"));
      utf8::append(code, std::back_inserter(out));
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "amp") {
      out += '&';
    } else if (name == "apos") {
      out += '\'';
    } else if (name == "quot") {
      out += '"';
    } else {
      out.append(raw + i, next + 1 - i);
    }
    i = next;
  }
  return out;
}

}  // namespace interchange
}  // namespace qelchrono
