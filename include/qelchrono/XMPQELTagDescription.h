#ifndef QELCHRONO_XMPQELTAGDESCRIPTION_H
#define QELCHRONO_XMPQELTAGDESCRIPTION_H

#include <cstdint>
#include <string>
#include <utility>

#include <qelchrono/Export.h>

namespace qelchrono {

// What a keyword carries besides its name: a free payload text, a colour as
// 0xAARRGGBB and an index. A plain value type with public members.
class QELCHRONO_API XMPQELTagDescription {
 public:
  XMPQELTagDescription() noexcept : m_ARGBColor(0), m_Index(0) {}
  XMPQELTagDescription(std::string payload, std::int32_t argbColor, std::int32_t index) noexcept
      : m_Payload(std::move(payload)), m_ARGBColor(argbColor), m_Index(index) {}

  void debug_Dump() const;

  friend bool operator==(const XMPQELTagDescription& a, const XMPQELTagDescription& b) {
    return a.m_Payload == b.m_Payload && a.m_ARGBColor == b.m_ARGBColor && a.m_Index == b.m_Index;
  }
  friend bool operator!=(const XMPQELTagDescription& a, const XMPQELTagDescription& b) { return !(a == b); }

  std::string m_Payload;
  std::int32_t m_ARGBColor;  // the colour's 32-bit pattern, e.g. 0xFF112233
  std::int32_t m_Index;
};

}  // namespace qelchrono

#endif
