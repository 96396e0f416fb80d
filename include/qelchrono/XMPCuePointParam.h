#ifndef QELCHRONO_XMPCUEPOINTPARAM_H
#define QELCHRONO_XMPCUEPOINTPARAM_H

#include <string>
#include <utility>

#include <qelchrono/Export.h>

namespace qelchrono {

// One key/value text pair of a marker's cue point list. A plain value type.
class QELCHRONO_API XMPCuePointParam {
 public:
  // Both texts are copied; a null pointer is taken as "".
  XMPCuePointParam(const char* key, const char* value);
  XMPCuePointParam(std::string key, std::string value) noexcept
      : m_key(std::move(key)), m_value(std::move(value)) {}

  // Replace *out with a copy of the member; nothing happens when out is null
  // or is the member itself.
  void GetKey(std::string* out) const;
  void GetValue(std::string* out) const;
  const std::string* GetKeyPtr() const noexcept { return &m_key; }
  const std::string* GetValuePtr() const noexcept { return &m_value; }

  void debug_Dump() const;

  friend bool operator==(const XMPCuePointParam& a, const XMPCuePointParam& b) {
    return a.m_key == b.m_key && a.m_value == b.m_value;
  }
  friend bool operator!=(const XMPCuePointParam& a, const XMPCuePointParam& b) { return !(a == b); }

 private:
  std::string m_key;
  std::string m_value;
};

}  // namespace qelchrono

#endif
