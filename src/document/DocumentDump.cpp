// The debug printout of a temporal document: flags, pointers and the three
// cached lists as they stand.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <cstdio>

namespace qelchrono {

namespace {

// Prints one temporal document to standard output: the change and cache flags, the two object
// pointers, then the track, ingredient and pantry lists. It works on the members directly and
// reads nothing in from the metadata, so the lists show what the caches hold at that moment. Each
// entry gets a number counted from 1 and then prints its own details through its debug_Dump.
const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

void XMPDocOpsTemporal::debug_Dump() {
  std::fflush(stdout);
  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::debug_Dump()] Entering\n");
  std::printf("  m_hasTrackDataChanged=      '%s'\n", TrueFalse(m_hasTrackDataChanged));
  std::printf("  m_hasIngredientDataChanged= '%s'\n", TrueFalse(m_hasIngredientDataChanged));
  std::printf("  m_hasPantryDataChanged=     '%s'\n", TrueFalse(m_hasPantryDataChanged));
  std::printf("  m_cachedTrackData=          '%s'\n", TrueFalse(m_cachedTrackData));
  std::printf("  m_cachedIngredientData=     '%s'\n", TrueFalse(m_cachedIngredientData));
  std::printf("  m_cachedPantryData=         '%s'\n", TrueFalse(m_cachedPantryData));
  // The %p conversion expects a void pointer, hence the casts; only the addresses are printed, so
  // a null m_xmpMetaPtr of an unbound document does no harm.
  std::printf("  m_xmpDocOpsPtr=             '0x%8p'\n", static_cast<void*>(m_xmpDocOpsPtr));
  std::printf("  m_xmpMetaPtr=               '0x%8p'\n", static_cast<void*>(m_xmpMetaPtr));

  // Flushing between sections gets the finished ones out even if a later entry's debug_Dump ends
  // the process.
  std::fflush(stdout);
  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Entering\n");
  int trackNumber = 1;
  for (const XMPTrack& track : m_trackList) {
    // A new string for each track keeps one track's name from showing under the next.
    std::string name;
    track.GetTrackName(&name);
    std::printf("    Track[%d] TrackName = '%s'\n", trackNumber++, name.c_str());
    track.debug_Dump();
  }
  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpTrackList()] Exiting\n\n");
  std::fflush(stdout);

  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpIngredientList()] Entering\n");
  int ingredientNumber = 1;
  for (const auto& keyAndIngredient : m_ingredientList) {
    std::printf("    Ingredient[%d] Key='%s'\n", ingredientNumber++, keyAndIngredient.first.c_str());
    keyAndIngredient.second.debug_Dump();
  }
  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpIngredientList()] Exiting\n\n");
  std::fflush(stdout);

  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpPantryList()] Entering\n");
  int entryNumber = 1;
  for (const auto& keyAndEntry : m_pantry) {
    std::printf("    PantryEntry[%d] Key='%s'\n", entryNumber++, keyAndEntry.first.c_str());
    keyAndEntry.second.debug_Dump();
  }
  std::printf("  [DEBUG qelchrono::XMPDocOpsTemporal::debug_DumpPantryList()] Exiting\n\n");
  std::fflush(stdout);

  std::printf("[DEBUG qelchrono::XMPDocOpsTemporal::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
