#include "qelcore/UTF.h"

#include <algorithm>
#include <iterator>

#include <utf8.h>

namespace qelcore {
namespace utility {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Most texts are plain ASCII, whose characters are one byte and one code
// unit alike: that leading part is copied unit by unit, with no decoding.
template <class Unit>
const Unit* EndOfAscii(const Unit* first, const Unit* last) {
  return std::find_if(first, last, [](Unit unit) { return static_cast<std::uint32_t>(unit) >= 0x80; });
}

template <class Text, class Unit>
void AppendAscii(Text* out, const Unit* first, const Unit* last) {
  const std::size_t start = out->size();
  out->resize(start + static_cast<std::size_t>(last - first));
  std::transform(first, last, out->begin() + static_cast<std::ptrdiff_t>(start),
                 [](Unit unit) { return static_cast<typename Text::value_type>(unit); });
}

}  // namespace

UTF16String UTF8to16(const char* utf8, std::size_t length) {
  UTF16String result;
  if (utf8 == nullptr || length == 0) return result;
  const char* const end = utf8 + length;
  const char* const rest = EndOfAscii(utf8, end);
  result.reserve(length);
  AppendAscii(&result, utf8, rest);
  if (rest == end) return result;
  // The ASCII part ends on a character boundary, so the rest is decoded on
  // its own. utfcpp throws on bad input: a bad rest is first made valid,
  // every bad byte sequence becoming one U+FFFD.
  if (utf8::find_invalid(rest, end) == end) {
    utf8::unchecked::utf8to16(rest, end, std::back_inserter(result));
    return result;
  }
  std::string valid;
  valid.reserve(static_cast<std::size_t>(end - rest));
  utf8::replace_invalid(rest, end, std::back_inserter(valid), kReplacementCharacter);
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(result));
  return result;
}

UTF16String UTF8to16(const std::string& utf8) { return UTF8to16(utf8.data(), utf8.size()); }

std::string UTF16to8(const char16_t* utf16, std::size_t length) {
  std::string result;
  if (utf16 == nullptr || length == 0) return result;
  const char16_t* const rest = EndOfAscii(utf16, utf16 + length);
  if (rest == utf16 + length) {
    AppendAscii(&result, utf16, rest);
    return result;
  }
  result.reserve(length + length / 2);
  AppendAscii(&result, utf16, rest);
  // utfcpp rejects lone surrogates with an exception; pairing is done here so
  // that each unpaired surrogate becomes U+FFFD and the rest is encoded as is.
  std::back_insert_iterator<std::string> out(result);
  for (std::size_t i = static_cast<std::size_t>(rest - utf16); i < length; ++i) {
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
