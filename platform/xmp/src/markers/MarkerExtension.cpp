/*
 * Keeps a process-wide set of the live extension objects, so that a void* coming back from a
 * client can be recognised without being dereferenced. A read registers its extensions as a batch,
 * a write looks pointers up, and a release removes and deletes one. One mutex guards the set in
 * all three.
 */
#include "markers/MarkerExtension.h"

#include <mutex>
#include <unordered_set>

namespace xmptk {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_set<const void*> live;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: releases may come at exit
  return *registry;
}

}  // namespace

void RegisterMarkerExtensions(const std::vector<MarkerExtension*>& extensions) {
  if (extensions.empty()) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  size_t inserted = 0;
  try {
    // reserve() may also shrink the table (a rehash each time): only grow it.
    const size_t needed = r.live.size() + extensions.size();
    if (static_cast<float>(needed) > r.live.max_load_factor() * static_cast<float>(r.live.bucket_count())) {
      r.live.reserve(needed);
    }
    for (MarkerExtension* e : extensions) {
      r.live.insert(e);
      ++inserted;
    }
  } catch (...) {
    // Only the first `inserted` pointers went in, so only those come out; the caller still owns
    // the objects.
    for (size_t i = 0; i < inserted; ++i) r.live.erase(extensions[i]);
    throw;
  }
}

void ReleaseMarkerExtension(void* extension) {
  if (extension == nullptr) return;
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // Erasing under the lock decides who deletes: of two releases of one pointer, the second finds
    // nothing.
    if (r.live.erase(extension) == 0) return;  // not ours, or released already
  }
  delete static_cast<MarkerExtension*>(extension);
}

std::vector<const MarkerExtension*> LookUpMarkerExtensions(const std::vector<const void*>& pointers) {
  std::vector<const MarkerExtension*> found(pointers.size(), nullptr);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.live.empty()) return found;
  for (size_t i = 0; i < pointers.size(); ++i) {
    if (pointers[i] != nullptr && r.live.count(pointers[i]) != 0) {
      // The lock ends with this call, so the caller must keep the extension from being released
      // while using it.
      found[i] = static_cast<const MarkerExtension*>(pointers[i]);
    }
  }
  return found;
}

}  // namespace xmptk
