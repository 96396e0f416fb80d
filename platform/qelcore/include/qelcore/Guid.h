#ifndef QELCORE_GUID_H
#define QELCORE_GUID_H

#include <array>
#include <cstdint>
#include <string>

#include "qelcore/Export.h"

namespace qelcore {
namespace utility {

// A 128-bit globally unique identifier. The default value is the nil GUID.
class QELCORE_API Guid {
 public:
  Guid() noexcept;
  // From the classic parts: a 32-bit, two 16-bit and eight 8-bit fields,
  // in the order they are written in the text form.
  Guid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
       const std::uint8_t data4[8]) noexcept;
  explicit Guid(const std::array<std::uint8_t, 16>& bytes) noexcept;

  // A new random (version 4) GUID.
  static Guid CreateUnique();
  // Reads "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (either case, optional
  // braces); false and *out untouched when the text is not such a GUID.
  static bool FromUTF8String(const std::string& text, Guid* out);

  // Lower-case 8-4-4-4-12 hex text.
  std::string AsUTF8String() const;
  bool IsNil() const noexcept;
  const std::array<std::uint8_t, 16>& Bytes() const noexcept { return m_bytes; }

  friend bool operator==(const Guid& a, const Guid& b) noexcept { return a.m_bytes == b.m_bytes; }
  friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }
  friend bool operator<(const Guid& a, const Guid& b) noexcept { return a.m_bytes < b.m_bytes; }

 private:
  std::array<std::uint8_t, 16> m_bytes;
};

}  // namespace utility
}  // namespace qelcore

#endif
