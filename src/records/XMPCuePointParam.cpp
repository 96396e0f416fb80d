/*
 * Holds one key and value pair of a cue point as owned strings, with null inputs stored as empty
 * text, and offers copying getters and a debug print.
 */
#include <qelchrono/XMPCuePointParam.h>

#include <cstdio>

namespace qelchrono {

XMPCuePointParam::XMPCuePointParam(const char* key, const char* value)
    : m_key(key != nullptr ? key : ""), m_value(value != nullptr ? value : "") {}

// A null out is ignored, and passing the parameter's own string back in is a no-op. GetValue
// follows the same rule.
void XMPCuePointParam::GetKey(std::string* out) const {
  if (out != nullptr && out != &m_key) *out = m_key;
}

void XMPCuePointParam::GetValue(std::string* out) const {
  if (out != nullptr && out != &m_value) *out = m_value;
}

void XMPCuePointParam::debug_Dump() const {
  std::fflush(stdout);
  std::printf("                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Entering\n");
  std::printf("                  m_key=   '%s'\n", m_key.c_str());
  std::printf("                  m_value= '%s'\n", m_value.c_str());
  std::printf("                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
