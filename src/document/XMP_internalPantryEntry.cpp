// The debug printout of a pantry entry.

#include <qelchrono/XMP_internalPantryEntry.h>

#include <cstdio>

namespace qelchrono {

void XMP_internalPantryEntry::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMP_internalPantryEntry::debug_Dump()] Entering\n");
  std::printf("        m_PantryEntryKey=     '%s'\n", m_PantryEntryKey.c_str());
  // Prints where the metadata object lies and not what it holds, which is enough to tell whether
  // two entries refer to one object.
  std::printf("        m_SourceXMPMeta=      '0x%8p'\n", static_cast<const void*>(&m_SourceXMPMeta));
  // The cast gives %d the int it requires.
  std::printf("        m_SourcePantryIndex=  '%d'\n", static_cast<int>(m_SourcePantryIndex));
  std::printf("      [DEBUG qelchrono::XMP_internalPantryEntry::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
