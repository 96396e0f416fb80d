#ifndef QELCHRONO_MARKERTYPEFILTER_H
#define QELCHRONO_MARKERTYPEFILTER_H

#include <functional>
#include <set>

#include <boost/thread/mutex.hpp>

#include <qelchrono/Export.h>
#include <qelcore/RefCounted.h>
#include <qelcore/SmallBlockAllocator.h>
#include <qelcore/UTF.h>

namespace qelchrono {

// A thread-safe, reference-counted set of marker types (UTF-16, compared by
// code units, so case matters) with a mode: in exclusive mode the listed
// types are dropped, otherwise only the listed types pass.
//
// Create it with new (it then holds one reference) and let go of it with
// Release(); the destructor is not public. Every operation holds the
// filter's mutex from start to end.
class QELCHRONO_API MarkerTypeFilter : public qelcore::utility::RefCountedObject,
                                       public qelcore::utility::SmallBlockAllocator::Allocated<MarkerTypeFilter> {
 public:
  typedef qelcore::utility::UTF16String MarkerType;
  typedef std::set<MarkerType, std::less<MarkerType>, qelcore::utility::SmallBlockAllocator::STLAllocator<MarkerType>>
      MarkerTypeSet;

  // An empty list in exclusive mode: every type passes. Registers with the
  // installed MemoryTracker, if any.
  MarkerTypeFilter();
  MarkerTypeFilter(const MarkerTypeFilter&) = delete;
  MarkerTypeFilter& operator=(const MarkerTypeFilter&) = delete;

  void AddMarkerType(const MarkerType& type);
  void AddMarkerTypes(const MarkerTypeSet& types);
  void RemoveMarkerType(const MarkerType& type);
  void RemoveMarkerTypes(const MarkerTypeSet& types);
  void RemoveAllMarkerTypes();
  MarkerTypeSet GetFilterList() const;
  void SetExclusiveMode(bool exclusive);
  bool GetExclusiveMode() const;

  // Exclusive mode: true when `type` is not listed. Otherwise: true when it is.
  bool Validate(const MarkerType& type) const;

  void debug_Dump() const;

 protected:
  // Unregisters from the tracker installed now, when it registered at birth.
  ~MarkerTypeFilter() override;

 private:
  MarkerTypeSet m_filterList;
  bool m_exclusiveMode;
  mutable boost::mutex m_mutex;
  bool m_registeredWithTracker;
};

}  // namespace qelchrono

#endif
