/*
 * Value wrapper around the data a keyword carries, leaving construction and equality to its single
 * member.
 */
#ifndef QELCHRONO_XMPKEYWORDEXTENSION_H
#define QELCHRONO_XMPKEYWORDEXTENSION_H

#include <utility>

#include <qelchrono/Export.h>
#include <qelchrono/XMPQELTagDescription.h>

namespace qelchrono {

// The extension part of a keyword; today it holds one tag description.
class QELCHRONO_API XMPKeywordExtension {
 public:
  // Gives an empty payload with colour and index 0.
  XMPKeywordExtension() = default;
  // Explicit, so a tag description never converts silently; the by-value argument is moved on.
  explicit XMPKeywordExtension(XMPQELTagDescription tagDescription) noexcept
      : m_TagDescription(std::move(tagDescription)) {}

  void debug_Dump() const;

  friend bool operator==(const XMPKeywordExtension& a, const XMPKeywordExtension& b) {
    return a.m_TagDescription == b.m_TagDescription;
  }
  // Negates ==, so a new field needs adding only there.
  friend bool operator!=(const XMPKeywordExtension& a, const XMPKeywordExtension& b) { return !(a == b); }

  XMPQELTagDescription m_TagDescription;
};

}  // namespace qelchrono

#endif
