#ifndef QELCHRONO_BENCH_HEAPCOUNTER_H
#define QELCHRONO_BENCH_HEAPCOUNTER_H

// Heap accounting for a benchmark program: including this header (in exactly
// one source file of the program) routes every operator new of the process,
// the libraries' included, through a counter of bytes in use and their peak.
// HeapWindow measures the peak above what was in use when it was made.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench_heap {

inline std::atomic<long long> g_inUse{0};
inline std::atomic<long long> g_peak{0};

inline void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const long long now = g_inUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

inline void Release(void* p) noexcept {
  if (p == nullptr) return;
  g_inUse -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

// Bytes in use now, and the most in use since the window was made, both
// counted from what was in use when it was made.
class HeapWindow {
 public:
  HeapWindow() : m_base(g_inUse.load()) { g_peak = m_base; }
  long long PeakBytes() const { return g_peak.load() - m_base; }
  long long LiveBytes() const { return g_inUse.load() - m_base; }

 private:
  long long m_base;
};

}  // namespace bench_heap

void* operator new(std::size_t size) { return bench_heap::Allocate(size); }
void* operator new[](std::size_t size) { return bench_heap::Allocate(size); }
void operator delete(void* p) noexcept { bench_heap::Release(p); }
void operator delete[](void* p) noexcept { bench_heap::Release(p); }
void operator delete(void* p, std::size_t) noexcept { bench_heap::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench_heap::Release(p); }

#endif
