#ifndef XMPTOOLKIT_CORE_LARGEPAGES_H
#define XMPTOOLKIT_CORE_LARGEPAGES_H

// Memory for the big blocks a parse fills at once (the packet's working copy,
// the tree's arena blocks): mapped on its own and aligned so that the kernel
// can back it with huge pages, so that filling it costs one fault per 2 MiB
// rather than one per 4 KiB page. Where that is not available it is plain
// heap memory.

#include <cstddef>

namespace xmptk {

// The size from which a block is worth mapping on its own.
constexpr size_t kLargePage = size_t(2) << 20;

// Throws std::bad_alloc.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);
// Hands the whole pages within [start, start + bytes) of a large block back
// to the system: they read as zeros when touched again. Where that is not
// available it does nothing.
void ReleasePages(void* start, size_t bytes);

}  // namespace xmptk

#endif
