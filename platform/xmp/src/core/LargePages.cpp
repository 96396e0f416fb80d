/*
 * Maps big blocks on 2 MiB boundaries, frees them and gives their pages back early. A block must
 * be freed with the size it was allocated with, because on Linux that size is what gets unmapped.
 */
#include "core/LargePages.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace xmptk {

#ifdef __linux__

void* AllocateLargeBlock(size_t bytes) {
  // Mapped with a huge page of slack, then trimmed to an aligned start.
  const size_t mapped = bytes + kLargePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // Rounds up to the next 2 MiB boundary: a mapping at 3 MiB yields a block at 4 MiB, and the 1
  // MiB before it is unmapped.
  const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = (start + mapped) - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, bytes, MADV_HUGEPAGE);  // advice only: a refusal leaves normal pages
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block != nullptr) munmap(block, bytes);
}

void ReleasePages(void* start, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds the start up and the end down, so bytes of neighbouring data on shared pages survive.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

#else

void* AllocateLargeBlock(size_t bytes) { return ::operator new(bytes); }
void FreeLargeBlock(void* block, size_t) { ::operator delete(block); }
void ReleasePages(void*, size_t) {}

#endif

}  // namespace xmptk
