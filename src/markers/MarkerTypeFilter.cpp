/*
 * Decides whether a marker type passes, from a set of types and a mode flag that share one mutex.
 * In exclusive mode the set lists the types to refuse, otherwise the types to accept. Each call
 * locks for itself, so between two calls, such as a mode change and a change of the list, another
 * thread can see the state halfway. The mutex is not recursive, so a method must not call another
 * locking method while it holds the lock.
 */
#include <qelchrono/MarkerTypeFilter.h>

#include <cstdio>

#include <boost/thread/locks.hpp>
#include <qelcore/MemoryTracker.h>

namespace qelchrono {

using qelcore::utility::MemoryTracker;

namespace {
const char* const kTrackedTypeName = "qelchrono::MarkerTypeFilter";
}

// Exclusive with an empty list, so a new filter accepts every type.
MarkerTypeFilter::MarkerTypeFilter() : m_exclusiveMode(true), m_registeredWithTracker(false) {
  if (MemoryTracker* tracker = MemoryTracker::Get()) {
    tracker->Register(static_cast<const void*>(this), sizeof(MarkerTypeFilter), kTrackedTypeName);
    // Remembered so that the destructor does not unregister an address that no tracker was told
    // of.
    m_registeredWithTracker = true;
  }
}

MarkerTypeFilter::~MarkerTypeFilter() {
  // The tracker asked now, not the one seen at birth: that one may have been
  // removed (and destroyed) in between.
  if (m_registeredWithTracker) {
    if (MemoryTracker* tracker = MemoryTracker::Get()) tracker->Unregister(static_cast<const void*>(this));
  }
}

void MarkerTypeFilter::AddMarkerType(const MarkerType& type) {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  m_filterList.insert(type);
}

// One lock covers the whole batch, so a concurrent Validate sees none or all of the new types.
void MarkerTypeFilter::AddMarkerTypes(const MarkerTypeSet& types) {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  m_filterList.insert(types.begin(), types.end());
}

void MarkerTypeFilter::RemoveMarkerType(const MarkerType& type) {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  // Erasing a type that is not listed does nothing.
  m_filterList.erase(type);
}

void MarkerTypeFilter::RemoveMarkerTypes(const MarkerTypeSet& types) {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  for (const MarkerType& type : types) m_filterList.erase(type);
}

// The mode stays as it was: once the list is empty, an exclusive filter accepts everything and an
// inclusive one nothing.
void MarkerTypeFilter::RemoveAllMarkerTypes() {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  m_filterList.clear();
}

MarkerTypeFilter::MarkerTypeSet MarkerTypeFilter::GetFilterList() const {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  // The copy is made before the lock is released, so the caller's set is unaffected by later
  // changes.
  return m_filterList;
}

void MarkerTypeFilter::SetExclusiveMode(bool exclusive) {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  m_exclusiveMode = exclusive;
}

bool MarkerTypeFilter::GetExclusiveMode() const {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  return m_exclusiveMode;
}

bool MarkerTypeFilter::Validate(const MarkerType& type) const {
  boost::unique_lock<boost::mutex> lock(m_mutex);
  const bool listed = m_filterList.find(type) != m_filterList.end();
  // With "Chapter" listed, exclusive mode returns false for it and true for other types; inclusive
  // mode the reverse.
  return m_exclusiveMode ? !listed : listed;
}

void MarkerTypeFilter::debug_Dump() const {
  // Copied under the lock, printed outside it.
  bool exclusive = true;
  MarkerTypeSet list;
  {
    boost::unique_lock<boost::mutex> lock(m_mutex);
    exclusive = m_exclusiveMode;
    list = m_filterList;
  }
  // With the lock released, slow output does not hold up threads that use the filter.
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::MarkerTypeFilter::debug_Dump()] Entering\n");
  std::printf("        m_exclusiveMode= '%s'\n", exclusive ? "true" : "false");
  std::printf("        m_filterList:\n");
  int number = 0;
  for (const MarkerType& type : list) {
    std::printf("          Type[%d]= '%s'\n", ++number, qelcore::utility::UTF16to8(type).c_str());
  }
  std::printf("      [DEBUG qelchrono::MarkerTypeFilter::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
