/*
 * Validates the whole text as UTF-8, then scans its bytes for characters XMP refuses, and turns a
 * fault into a phrase.
 */
#include "app/XmpText.h"

#include <utf8.h>

namespace qelchrono {

XmpTextFault FirstXmpTextFault(std::string_view text, bool nulAllowed) {
  if (!utf8::is_valid(text.begin(), text.end())) return XmpTextFault::kInvalidUtf8;
  // Needs the UTF-8 check first: in valid text a byte below 0x20 is a whole character and 0xEF can
  // only lead a three-byte one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) {
      if (!nulAllowed) return XmpTextFault::kNul;
    } else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      return XmpTextFault::kControl;
    } else if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
      // EF BF BE and EF BF BF end here; EF BF BD (U+FFFD) passes.
      return XmpTextFault::kControl;  // U+FFFE, U+FFFF
    }
  }
  return XmpTextFault::kNone;
}

const char* XmpTextFaultText(XmpTextFault fault) {
  switch (fault) {
    case XmpTextFault::kNone: return "";
    case XmpTextFault::kInvalidUtf8: return "is not valid UTF-8";
    case XmpTextFault::kNul: return "holds a NUL character";
    case XmpTextFault::kControl: return "holds a control character XMP cannot carry";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace qelchrono
