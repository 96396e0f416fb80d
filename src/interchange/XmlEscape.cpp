/*
 * Makes a text fit for XML in two passes: invalid UTF-8 is replaced first, then a walk over the
 * bytes escapes markup and turns other control bytes into spaces.
 */
#include "interchange/XmlEscape.h"

#include <qelchrono/XmlText.h>

#include <iterator>

#include <utf8.h>

namespace qelchrono {
namespace interchange {

std::string XmlAttribute(const std::string& text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Written as references because a parser turns a literal tab or line break in an attribute
      // value into a space.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      // Without the cast, bytes above 7F would be negative where char is signed and would turn
      // into spaces.
      default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters.
    if (out.size() >= 3 && static_cast<unsigned char>(out.back()) >= 0xBE &&
        out.compare(out.size() - 3, 2, "\xEF\xBF") == 0)
      out.replace(out.size() - 3, 3, "\xEF\xBF\xBD");
  }
  return out;
}

}  // namespace interchange

std::string XmlText(const std::string& text) { return interchange::XmlAttribute(text); }

}  // namespace qelchrono
