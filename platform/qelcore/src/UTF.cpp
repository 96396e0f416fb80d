#include "qelcore/UTF.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace qelcore {
namespace utility {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Most texts are plain ASCII, whose characters are one byte and one code
// unit alike: the leading ASCII part is copied unit by unit, with no
// decoding, straight into a result sized for the whole text. Returns the
// length of that part; the result is cut to it when the text goes on.
template <class Text, class Unit>
std::size_t CopyAscii(Text* out, const Unit* text, std::size_t length) {
  out->resize(length);
  typename Text::value_type* const target = &(*out)[0];
  std::size_t i = 0;
  for (; i < length; ++i) {
    const std::uint32_t unit = static_cast<std::uint32_t>(text[i]);
    if (unit >= 0x80) break;
    target[i] = static_cast<typename Text::value_type>(unit);
  }
  if (i != length) out->resize(i);
  return i;
}

// Whether no byte of the text has its high bit set, read eight bytes at a
// time.
bool IsAscii(const char* text, std::size_t length) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + sizeof high <= length; i += sizeof high) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    high |= word;
  }
  for (; i < length; ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & kHighBits) == 0;
}

}  // namespace

UTF16String UTF8to16(const char* utf8, std::size_t length) {
  if (utf8 == nullptr || length == 0) return UTF16String();
  const char* const end = utf8 + length;
  // A text that is all ASCII is widened straight into a result of its size,
  // with no zero fill first.
  if (IsAscii(utf8, length)) {
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(utf8);
    return UTF16String(bytes, bytes + length);
  }
  UTF16String result;
  const std::size_t ascii = CopyAscii(&result, utf8, length);
  const char* const rest = utf8 + ascii;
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
  const std::size_t ascii = CopyAscii(&result, utf16, length);
  if (ascii == length) return result;
  result.reserve(length + length / 2);
  // utfcpp rejects lone surrogates with an exception; pairing is done here so
  // that each unpaired surrogate becomes U+FFFD and the rest is encoded as is.
  std::back_insert_iterator<std::string> out(result);
  for (std::size_t i = ascii; i < length; ++i) {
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

std::size_t FindUnpairedSurrogate(const char16_t* utf16, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(utf16[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      return i;
    }
  }
  return length;
}

}  // namespace utility
}  // namespace qelcore
