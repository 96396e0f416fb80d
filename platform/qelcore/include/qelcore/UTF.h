#ifndef QELCORE_UTF_H
#define QELCORE_UTF_H

#include <string>

#include "qelcore/Export.h"
#include "qelcore/SmallBlockAllocator.h"

namespace qelcore {
namespace utility {

// UTF-16 text as 16-bit code units, drawn from the small-block allocator.
typedef std::basic_string<char16_t, std::char_traits<char16_t>,
                          SmallBlockAllocator::STLAllocator<char16_t>>
    UTF16String;

// Conversions never throw for bad input: invalid sequences (bad UTF-8 bytes,
// lone surrogates) each become U+FFFD. Only std::bad_alloc can escape. They
// suit display; a writer that must store a text whole checks it first
// (FindUnpairedSurrogate) and refuses what would be replaced.
QELCORE_API UTF16String UTF8to16(const std::string& utf8);
QELCORE_API UTF16String UTF8to16(const char* utf8, std::size_t length);
QELCORE_API std::string UTF16to8(const UTF16String& utf16);
QELCORE_API std::string UTF16to8(const char16_t* utf16, std::size_t length);

// The index of the first surrogate code unit that is not part of a high-low
// pair, or `length` when there is none (the text is well-formed UTF-16).
QELCORE_API std::size_t FindUnpairedSurrogate(const char16_t* utf16, std::size_t length);

}  // namespace utility
}  // namespace qelcore

#endif
