#include "qelcore/UTF.h"

#include <iterator>

#include <utf8.h>

namespace qelcore {
namespace utility {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

UTF16String UTF8to16(const char* utf8, std::size_t length) {
  UTF16String result;
  if (utf8 == nullptr || length == 0) return result;
  // utfcpp throws on bad input, so the text is first made valid: every bad
  // byte sequence becomes one U+FFFD.
  std::string valid;
  valid.reserve(length);
  utf8::replace_invalid(utf8, utf8 + length, std::back_inserter(valid), kReplacementCharacter);
  result.reserve(valid.size());
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(result));
  return result;
}

UTF16String UTF8to16(const std::string& utf8) { return UTF8to16(utf8.data(), utf8.size()); }

std::string UTF16to8(const char16_t* utf16, std::size_t length) {
  std::string result;
  if (utf16 == nullptr || length == 0) return result;
  result.reserve(length + length / 2);
  // utfcpp rejects lone surrogates with an exception; pairing is done here so
  // that each unpaired surrogate becomes U+FFFD and the rest is encoded as is.
  std::back_insert_iterator<std::string> out(result);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = utf16[i];
    std::uint32_t codePoint = unit;
    if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(utf16[i + 1])) {
      codePoint = 0x10000u + ((static_cast<std::uint32_t>(unit) - 0xD800u) << 10) +
                  (static_cast<std::uint32_t>(utf16[i + 1]) - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      codePoint = kReplacementCharacter;
    }
    out = utf8::unchecked::append(codePoint, out);
  }
  return result;
}

std::string UTF16to8(const UTF16String& utf16) { return UTF16to8(utf16.data(), utf16.size()); }

}  // namespace utility
}  // namespace qelcore
