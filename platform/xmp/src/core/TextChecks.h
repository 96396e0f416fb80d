#ifndef XMPTOOLKIT_CORE_TEXTCHECKS_H
#define XMPTOOLKIT_CORE_TEXTCHECKS_H

// Checks on texts entering a tree, so that every tree can be serialized as
// XML 1.0: valid UTF-8, and no C0 control characters other than tab, LF and
// CR (XML cannot hold them, not even as character references).

#include <string_view>

namespace xmptk {

// Raises kXMPErr_BadUnicode for invalid UTF-8 and kXMPErr_BadValue for a
// forbidden control character; what names the text in the message.
void CheckXMLText(std::string_view text, const char* what);

}  // namespace xmptk

#endif
