/*
 * Holds one process-wide tracker pointer; the release store in Install pairs with the acquire load
 * in Get, so readers see a fully built tracker.
 */
#include "qelcore/MemoryTracker.h"

#include <atomic>

namespace qelcore {
namespace utility {

namespace {
std::atomic<MemoryTracker*> g_installedTracker{nullptr};
}

MemoryTracker::~MemoryTracker() = default;

MemoryTracker* MemoryTracker::Get() noexcept { return g_installedTracker.load(std::memory_order_acquire); }

void MemoryTracker::Install(MemoryTracker* tracker) noexcept {
  g_installedTracker.store(tracker, std::memory_order_release);
}

}  // namespace utility
}  // namespace qelcore
