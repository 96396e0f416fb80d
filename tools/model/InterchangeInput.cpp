/*
 * Turns an interchange file into marker tracks in two steps, Read and then WriteTracks, so a file
 * that fails to read leaves the metadata untouched. The path's extension and the text travel
 * separately, with displayName used only in messages.
 */
#include "model/InterchangeInput.h"

#include <cstdio>

#include <qelchrono/InterchangeImport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeInput(const std::string& path) { return InterchangeImport::IsInterchangeFile(path); }

bool IsEdlInput(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  // Only ASCII capitals are shifted, so "cut.EDL" gives "edl" whatever the locale.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == "edl";
}

std::string InterchangeTextFile(const std::string& path) { return InterchangeImport::TextFile(path); }

void SetMarkersFromInterchange(SXMPMeta& meta, const std::string& path, const std::string& text,
                               const std::string& displayName, std::int64_t rateNumerator,
                               std::int64_t rateDenominator) {
  std::vector<InterchangeMarker> markers;
  std::vector<std::string> notes;
  InterchangeImport::ReadOptions options;
  options.rateNumerator = rateNumerator;
  options.rateDenominator = rateDenominator;
  // The options hold a pointer to the local vector, which must outlive the Read call.
  options.notes = &notes;
  try {
    markers = InterchangeImport::Read(path, text, options);
  } catch (const XMP_Error& error) {
    throw InputError(displayName + ": " + error.GetErrMsg());
  }
  // Reached only when Read succeeds; on an error the collected notes are dropped.
  for (const std::string& note : notes) std::fprintf(stderr, "qelchrono: note: %s: %s\n", displayName.c_str(), note.c_str());
  OnFile(displayName, [&] { InterchangeImport::WriteTracks(meta, markers); });
}

}  // namespace qelchrono::tool
