#ifndef XMPTOOLKIT_CORE_BYTESCAN_H
#define XMPTOOLKIT_CORE_BYTESCAN_H

// Whole-packet byte checks at memory speed: the runs of ASCII that make up
// most packets are passed over a word at a time, and only the rest is looked
// at byte by byte.

#include <cstddef>
#include <string_view>

namespace xmptk {

// The offset of the first byte from `from` on that is not ASCII, or
// text.size().
size_t FindNonASCII(std::string_view text, size_t from);

// The offset where the first invalid UTF-8 sequence starts, or text.size().
size_t FindInvalidUTF8(std::string_view text);

}  // namespace xmptk

#endif
