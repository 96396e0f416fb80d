/*
 * Escapes text for XML in two passes: the first repairs the UTF-8, the second walks it by code
 * point.
 */
#include "format/XmlText.h"

#include <iterator>

#include <utf8.h>

namespace qelchrono::tool {

std::string EscapeXml(const std::string& text) {
  std::string valid;
  // utf8::next below throws on invalid UTF-8, so the repair has to come first.
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  std::string out;
  out.reserve(valid.size());
  auto it = valid.begin();
  while (it != valid.end()) {
    auto start = it;
    std::uint32_t cp = utf8::next(it, valid.end());
    bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                   (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!allowed) continue;
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // The iterator is already past the character, so this copies all its bytes.
      default: out.append(start, it);
    }
  }
  return out;
}

}  // namespace qelchrono::tool
