#include "qelcore/SmallBlockAllocator.h"

#include <array>
#include <mutex>

#include <boost/pool/pool.hpp>

namespace qelcore {
namespace utility {

namespace {

// Size classes are multiples of 16 bytes, so every block of a pool sits at a
// multiple of 16 from the start of its (operator new) chunk and keeps the
// alignment the global operator new gives.
constexpr std::size_t kClassStep = 16;
constexpr std::size_t kLargestClass = 256;
constexpr std::size_t kClassCount = kLargestClass / kClassStep;

struct SizeClass {
  explicit SizeClass(std::size_t blockSize) : pool(blockSize) {}
  std::mutex mutex;
  boost::pool<> pool;
};

class Pools {
 public:
  Pools() {
    for (std::size_t i = 0; i < kClassCount; ++i) m_classes[i] = new SizeClass((i + 1) * kClassStep);
  }
  SizeClass& ForSize(std::size_t size) { return *m_classes[size == 0 ? 0 : (size - 1) / kClassStep]; }

 private:
  std::array<SizeClass*, kClassCount> m_classes;
};

// The pools are never destroyed: blocks may still be returned by objects that
// other libraries destroy during process exit, after this library's statics
// are gone.
Pools& ThePools() {
  static Pools* pools = new Pools();
  return *pools;
}

}  // namespace

void* SmallBlockAllocator::Allocate(std::size_t size) {
  if (size > kLargestClass) return ::operator new(size);
  SizeClass& sizeClass = ThePools().ForSize(size);
  void* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(sizeClass.mutex);
    block = sizeClass.pool.malloc();
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void SmallBlockAllocator::Deallocate(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size > kLargestClass) {
    ::operator delete(block);
    return;
  }
  SizeClass& sizeClass = ThePools().ForSize(size);
  std::lock_guard<std::mutex> lock(sizeClass.mutex);
  sizeClass.pool.free(block);
}

}  // namespace utility
}  // namespace qelcore
