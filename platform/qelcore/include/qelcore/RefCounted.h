#ifndef QELCORE_REFCOUNTED_H
#define QELCORE_REFCOUNTED_H

#include <atomic>
#include <cstdint>

#include "qelcore/Export.h"

namespace qelcore {
namespace utility {

// Intrusive shared ownership: AddRef takes a reference, Release drops one and
// destroys the object with the last.
class QELCORE_API RefCountedInterface {
 public:
  virtual void AddRef() const noexcept = 0;
  virtual void Release() const noexcept = 0;
  virtual std::int32_t GetRefCount() const noexcept = 0;

 protected:
  virtual ~RefCountedInterface();
};

// An object is created holding one reference (its creator's).
class QELCORE_API RefCountedObject : public virtual RefCountedInterface {
 public:
  void AddRef() const noexcept override;
  void Release() const noexcept override;
  std::int32_t GetRefCount() const noexcept override;

 protected:
  RefCountedObject() noexcept;
  RefCountedObject(const RefCountedObject&) noexcept;
  RefCountedObject& operator=(const RefCountedObject&) noexcept { return *this; }
  ~RefCountedObject() override;

 private:
  mutable std::atomic<std::int32_t> m_refCount;
};

}  // namespace utility
}  // namespace qelcore

#endif
