/*
 * Scans the text for control bytes first and malformed UTF-8 second, throwing at the first fault.
 */
#include "core/TextChecks.h"

#include <string>

#include <utf8.h>

#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

void CheckXMLText(std::string_view text, const char* what) {
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and pass for control
    // characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      throw XMP_Error(kXMPErr_BadValue,
                      (std::string(what) + " holds a control character that XML cannot represent").c_str());
    }
  }
  if (utf8::find_invalid(text.begin(), text.end()) != text.end()) {
    throw XMP_Error(kXMPErr_BadUnicode, (std::string(what) + " is not valid UTF-8").c_str());
  }
}

}  // namespace xmptk
