#ifndef QELCHRONO_XMP_INTERNALPANTRYENTRY_H
#define QELCHRONO_XMP_INTERNALPANTRYENTRY_H

#include <cstdint>
#include <string>

#include <qelchrono/Export.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// One entry of a document's pantry: where the XMP of the document with
// instance ID m_PantryEntryKey can be found. With m_SourcePantryIndex 0 it is
// m_SourceXMPMeta itself; with n >= 1 it is item n of m_SourceXMPMeta's
// xmpMM:Pantry array. m_SourceXMPMeta shares its metadata with whoever handed
// it in (toolkit handle semantics).
class QELCHRONO_API XMP_internalPantryEntry {
 public:
  XMP_internalPantryEntry(const std::string& key, const SXMPMeta& source, std::int32_t sourcePantryIndex)
      : m_PantryEntryKey(key), m_SourceXMPMeta(source), m_SourcePantryIndex(sourcePantryIndex) {}

  // Prints key, the address of m_SourceXMPMeta and the index to standard
  // output, framed by an Entering and an Exiting line.
  void debug_Dump() const;

  std::string m_PantryEntryKey;
  SXMPMeta m_SourceXMPMeta;
  std::int32_t m_SourcePantryIndex;
};

}  // namespace qelchrono

#endif
