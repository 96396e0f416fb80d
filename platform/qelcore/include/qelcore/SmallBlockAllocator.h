#ifndef QELCORE_SMALLBLOCKALLOCATOR_H
#define QELCORE_SMALLBLOCKALLOCATOR_H

#include <cstddef>
#include <new>

#include "qelcore/Export.h"

namespace qelcore {
namespace utility {

// Process-wide allocator for small blocks, built on Boost.Pool size classes;
// blocks above the largest class go to the global operator new. Thread-safe.
class QELCORE_API SmallBlockAllocator {
 public:
  // Never null: throws std::bad_alloc when memory runs out.
  static void* Allocate(std::size_t size);
  // `size` must be the size given to Allocate for this block.
  static void Deallocate(void* block, std::size_t size) noexcept;

  // Standard allocator over Allocate/Deallocate, for strings and containers.
  template <class T>
  class STLAllocator {
   public:
    typedef T value_type;
    STLAllocator() noexcept = default;
    template <class U>
    STLAllocator(const STLAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
      if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
      return static_cast<T*>(SmallBlockAllocator::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { SmallBlockAllocator::Deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const STLAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const STLAllocator<U>&) const noexcept { return false; }
  };

  // Base class whose operator new/delete draw from the small-block allocator.
  template <class T>
  class Allocated {
   public:
    static void* operator new(std::size_t size) { return SmallBlockAllocator::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { SmallBlockAllocator::Deallocate(p, size); }
    static void* operator new[](std::size_t size) { return SmallBlockAllocator::Allocate(size); }
    static void operator delete[](void* p, std::size_t size) noexcept { SmallBlockAllocator::Deallocate(p, size); }

   protected:
    Allocated() = default;
    ~Allocated() = default;
  };
};

}  // namespace utility
}  // namespace qelcore

#endif
