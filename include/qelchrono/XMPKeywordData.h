#ifndef QELCHRONO_XMPKEYWORDDATA_H
#define QELCHRONO_XMPKEYWORDDATA_H

#include <string>
#include <utility>

#include <qelchrono/Export.h>
#include <qelchrono/XMPKeywordExtension.h>
#include <qelchrono/XMPQELTagDescription.h>

namespace qelchrono {

// Keys of cue point parameters that hold a keyword begin with these 16
// characters; the rest of the key is the keyword's identifier.
extern QELCHRONO_API const std::string kKeywordExtQELPrefixV1;

class KeywordCodec;

// One keyword of a marker: a name, its extension and a unique identifier (the
// text form of a GUID). Copies keep the identifier; use the (other, true)
// constructor for a keyword that is the same but a different one.
class QELCHRONO_API XMPKeywordData {
 public:
  // Copies name and extension and gives the keyword a new identifier.
  XMPKeywordData(const std::string& name, const XMPKeywordExtension& extension);
  // Copies name and extension; the identifier is new when newIdentifier is
  // true, else the other keyword's.
  XMPKeywordData(const XMPKeywordData& other, bool newIdentifier);

  XMPKeywordData(const XMPKeywordData&) = default;
  XMPKeywordData(XMPKeywordData&&) noexcept = default;
  XMPKeywordData& operator=(const XMPKeywordData&) = default;
  XMPKeywordData& operator=(XMPKeywordData&&) noexcept = default;
  ~XMPKeywordData() = default;

  // Prints name and extension; the identifier is not printed.
  void debug_Dump() const;

  // All three members, the identifier included.
  friend bool operator==(const XMPKeywordData& a, const XMPKeywordData& b) {
    return a.m_Name == b.m_Name && a.m_Extension == b.m_Extension && a.m_ID == b.m_ID;
  }
  friend bool operator!=(const XMPKeywordData& a, const XMPKeywordData& b) { return !(a == b); }

  std::string m_Name;
  XMPKeywordExtension m_Extension;
  std::string m_ID;

 private:
  friend class KeywordCodec;
  // A keyword read back from storage keeps its stored identifier.
  XMPKeywordData(std::string name, XMPKeywordExtension extension, std::string identifier) noexcept
      : m_Name(std::move(name)), m_Extension(std::move(extension)), m_ID(std::move(identifier)) {}
};

}  // namespace qelchrono

#endif
