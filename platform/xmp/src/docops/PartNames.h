#ifndef XMPTOOLKIT_DOCOPS_PARTNAMES_H
#define XMPTOOLKIT_DOCOPS_PARTNAMES_H

// Part names of change tracking ("/", "/metadata", "/content/audio") and the
// stEvt:changed lists that hold them.

#include <string>
#include <string_view>
#include <vector>

#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

// True when a and b are equal or one is a prefix path of the other: "/"
// matches everything, "/content" matches "/content/audio" (but not
// "/contents").
bool PartsMatch(std::string_view a, std::string_view b);

// The pieces of a stEvt:changed text, split at ";" with surrounding blanks
// trimmed; empty pieces are dropped.
std::vector<std::string_view> SplitChangedList(std::string_view changed);

// True when one piece of a stEvt:changed text matches one of parts.
bool ChangedListMatches(std::string_view changed, const std::vector<std::string>& parts);

// Copies a caller's part list, checking it. A count of 0 stands for "/".
// Raises kXMPErr_BadParam for a null list with a count above 0, a negative
// count, or a null or empty name.
std::vector<std::string> CopyPartNames(const XMP_StringPtr* partNames, XMP_Index partCount);

}  // namespace xmptk

#endif
