#ifndef QELCHRONO_APP_XMPTEXT_H
#define QELCHRONO_APP_XMPTEXT_H

// Whether a text can be stored in XMP whole: XMP is XML 1.0 in UTF-8, so a
// text is taken as it is or refused, never cut or patched. Exported from the
// library only so that tests can call it; it is not a public header.

#include <string_view>

#include <qelchrono/Export.h>

namespace qelchrono {

enum class XmpTextFault {
  kNone,
  kInvalidUtf8,  // bytes that are not UTF-8
  kNul,          // a NUL character
  kControl,      // a control character other than tab and line breaks, or U+FFFE/U+FFFF
};

// The first fault of this text for XMP (`nulAllowed`: a NUL is left for a
// later check to refuse).
QELCHRONO_API XmpTextFault FirstXmpTextFault(std::string_view text, bool nulAllowed = false);

// "is not valid UTF-8", "holds a NUL character", "holds a control character
// XMP cannot carry"; "" for kNone.
QELCHRONO_API const char* XmpTextFaultText(XmpTextFault fault);

}  // namespace qelchrono

#endif
