#ifndef QELCORE_MEMORYTRACKER_H
#define QELCORE_MEMORYTRACKER_H

#include <cstddef>

#include "qelcore/Export.h"

namespace qelcore {
namespace utility {

// A hook a host may install to be told about long-lived objects. None is
// installed by default, so Get() returns null.
class QELCORE_API MemoryTracker {
 public:
  virtual ~MemoryTracker();
  virtual void Register(const void* object, std::size_t size, const char* typeName) = 0;
  virtual void Unregister(const void* object) = 0;

  static MemoryTracker* Get() noexcept;
  // Installs `tracker` (null removes it); the caller keeps ownership.
  static void Install(MemoryTracker* tracker) noexcept;
};

}  // namespace utility
}  // namespace qelcore

#endif
