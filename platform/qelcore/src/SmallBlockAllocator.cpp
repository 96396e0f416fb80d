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

// Each thread keeps up to this many free blocks of each class for itself, and
// moves half of that between its cache and the shared pool at a time, so the
// pool's mutex is taken once per kBatch allocations or frees rather than for
// each one.
constexpr std::size_t kCacheLimit = 64;
constexpr std::size_t kBatch = kCacheLimit / 2;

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
  SizeClass& ForClass(std::size_t index) { return *m_classes[index]; }

 private:
  std::array<SizeClass*, kClassCount> m_classes;
};

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kClassStep; }

// The pools are never destroyed: blocks may still be returned by objects that
// other libraries destroy during process exit, after this library's statics
// are gone.
Pools& ThePools() {
  static Pools* pools = new Pools();
  return *pools;
}

// A free block of a thread's cache holds the link to the next one.
struct FreeBlock {
  FreeBlock* next;
};

// Free blocks of one size class kept by one thread. Every block of a class
// comes from that class's one shared pool, so a block freed on another thread
// than the one that allocated it goes into the freeing thread's cache and
// back to the same pool later.
struct FreeList {
  FreeBlock* head;
  std::size_t count;

  void Push(void* block) {
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = head;
    head = freed;
    ++count;
  }
  void* Pop() {
    FreeBlock* block = head;
    head = block->next;
    --count;
    return block;
  }
};

// A thread's caches. Plain data, zero-initialized and with no destructor, so
// that it is usable at any time of the thread's life; `retired` is set once
// the thread's exit has returned the cached blocks, after which the thread
// uses the shared pools directly.
struct ThreadCache {
  std::array<FreeList, kClassCount> lists;
  bool registered;
  bool retired;
};

thread_local ThreadCache t_cache;

// Moves up to `count` blocks of a list back to its pool, under one lock.
void ReturnToPool(FreeList* list, std::size_t index, std::size_t count) {
  SizeClass& sizeClass = ThePools().ForClass(index);
  std::lock_guard<std::mutex> lock(sizeClass.mutex);
  for (std::size_t i = 0; i < count && list->head != nullptr; ++i) sizeClass.pool.free(list->Pop());
}

// Returns a thread's cached blocks to the pools when the thread ends.
struct CacheReturner {
  ~CacheReturner() {
    for (std::size_t i = 0; i < kClassCount; ++i) ReturnToPool(&t_cache.lists[i], i, t_cache.lists[i].count);
    t_cache.retired = true;
  }
};

// Whether the calling thread may use its cache; the first call on a thread
// arranges for the cache to be emptied when the thread ends.
bool CacheUsable() {
  if (t_cache.registered) return !t_cache.retired;
  t_cache.registered = true;
  thread_local CacheReturner returner;
  (void)returner;
  return true;
}

void* AllocateFromPool(std::size_t index) {
  SizeClass& sizeClass = ThePools().ForClass(index);
  std::lock_guard<std::mutex> lock(sizeClass.mutex);
  return sizeClass.pool.malloc();
}

}  // namespace

void* SmallBlockAllocator::Allocate(std::size_t size) {
  if (size > kLargestClass) return ::operator new(size);
  const std::size_t index = ClassOf(size);
  void* block = nullptr;
  if (!CacheUsable()) {
    block = AllocateFromPool(index);
  } else {
    FreeList& list = t_cache.lists[index];
    if (list.head == nullptr) {
      // Refill the cache with a batch under one lock.
      SizeClass& sizeClass = ThePools().ForClass(index);
      std::lock_guard<std::mutex> lock(sizeClass.mutex);
      for (std::size_t i = 0; i < kBatch; ++i) {
        void* spare = sizeClass.pool.malloc();
        if (spare == nullptr) break;
        list.Push(spare);
      }
    }
    if (list.head != nullptr) block = list.Pop();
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
  const std::size_t index = ClassOf(size);
  if (!CacheUsable()) {
    SizeClass& sizeClass = ThePools().ForClass(index);
    std::lock_guard<std::mutex> lock(sizeClass.mutex);
    sizeClass.pool.free(block);
    return;
  }
  FreeList& list = t_cache.lists[index];
  list.Push(block);
  if (list.count > kCacheLimit) ReturnToPool(&list, index, kBatch);
}

}  // namespace utility
}  // namespace qelcore
