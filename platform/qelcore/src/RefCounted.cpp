#include "qelcore/RefCounted.h"

namespace qelcore {
namespace utility {

RefCountedInterface::~RefCountedInterface() = default;

RefCountedObject::RefCountedObject() noexcept : m_refCount(1) {}

// A copy is a new object: it starts with its creator's one reference and does
// not inherit the count of the original.
RefCountedObject::RefCountedObject(const RefCountedObject&) noexcept : RefCountedInterface(), m_refCount(1) {}

RefCountedObject::~RefCountedObject() = default;

void RefCountedObject::AddRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }

void RefCountedObject::Release() const noexcept {
  // acq_rel: the thread that drops the last reference must see every write
  // made by the threads that dropped theirs before it.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

std::int32_t RefCountedObject::GetRefCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

}  // namespace utility
}  // namespace qelcore
