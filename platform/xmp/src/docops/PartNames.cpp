/*
 * Compares part names by whole path steps and checks the part lists callers pass in.
 * ChangedListMatches splits a changed text into pieces and stops at the first piece that lies on
 * the same path as one of the parts, whichever of the two is the longer.
 */
#include "docops/PartNames.h"

namespace xmptk {
namespace {

// True when prefix is a whole-step prefix path of longer.
bool IsPrefixPath(std::string_view prefix, std::string_view longer) {
  if (prefix.size() > longer.size() || longer.compare(0, prefix.size(), prefix) != 0) return false;
  if (prefix.size() == longer.size()) return true;
  // The prefix must end at a step boundary: "/content" fits "/content/audio" because index 8 holds
  // '/', but not "/contents", where it holds 's'. back() needs a non-empty prefix, which trimmed
  // pieces and checked names are.
  return prefix.back() == '/' || longer[prefix.size()] == '/';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool PartsMatch(std::string_view a, std::string_view b) { return IsPrefixPath(a, b) || IsPrefixPath(b, a); }

// The pieces are views into changed, so its text must outlive them.
std::vector<std::string_view> SplitChangedList(std::string_view changed) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= changed.size()) {
    size_t end = changed.find(';', start);
    if (end == std::string_view::npos) end = changed.size();
    const std::string_view piece = Trim(changed.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(piece);
    // For "a;b" start goes 0, 2, 4; 4 is past the size of 3 and ends the loop.
    start = end + 1;
  }
  return pieces;
}

bool ChangedListMatches(std::string_view changed, const std::vector<std::string>& parts) {
  for (std::string_view piece : SplitChangedList(changed)) {
    for (const std::string& part : parts) {
      if (PartsMatch(piece, part)) return true;
    }
  }
  return false;
}

std::vector<std::string> CopyPartNames(const XMP_StringPtr* partNames, XMP_Index partCount) {
  if (partCount < 0) throw XMP_Error(kXMPErr_BadParam, "Negative part count");
  if (partCount == 0) return {"/"};
  if (partNames == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null part name list");
  std::vector<std::string> parts;
  parts.reserve(static_cast<size_t>(partCount));
  for (XMP_Index i = 0; i < partCount; ++i) {
    if (partNames[i] == nullptr || partNames[i][0] == 0) {
      throw XMP_Error(kXMPErr_BadParam, "Null or empty part name");
    }
    parts.emplace_back(partNames[i]);
  }
  return parts;
}

}  // namespace xmptk
