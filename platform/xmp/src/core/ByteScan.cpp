/*
 * Finds the first non-ASCII byte or invalid UTF-8 sequence in a text. The UTF-8 check skips ASCII
 * with the other scan and gives only the stretches between to the utf8 library.
 */
#include "core/ByteScan.h"

#include <cstdint>
#include <cstring>

#include <utf8.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xmptk {

size_t FindNonASCII(std::string_view text, size_t from) {
  // A byte is ASCII exactly when its top bit is clear.
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = from;
#ifdef __SSE2__
  // Stopping leaves i at the block's start; the narrower loops below find the exact byte.
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (_mm_movemask_epi8(bytes) != 0) break;
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    // Copying avoids a misaligned read.
    std::memcpy(&word, text.data() + i, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

size_t FindInvalidUTF8(std::string_view text) {
  size_t i = FindNonASCII(text, 0);
  while (i < text.size()) {
    // The non-ASCII stretch ends before the next 8 bytes of pure ASCII: no
    // sequence crosses those, so the stretch is checked on its own.
    size_t end = i;
    for (;;) {
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
      const size_t ascii = FindNonASCII(text, end);
      // Shorter ASCII gaps are absorbed into the stretch, so mixed text is not split into tiny
      // checks.
      if (ascii >= end + 8 || ascii == text.size()) break;
      end = ascii;
    }
    const char* bad = utf8::find_invalid(text.data() + i, text.data() + end);
    if (bad != text.data() + end) return static_cast<size_t>(bad - text.data());
    i = FindNonASCII(text, end);
  }
  return text.size();
}

}  // namespace xmptk
