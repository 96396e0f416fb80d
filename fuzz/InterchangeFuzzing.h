#ifndef QELCHRONO_FUZZ_INTERCHANGEFUZZING_H
#define QELCHRONO_FUZZ_INTERCHANGEFUZZING_H

// What every interchange fuzz target checks on arbitrary text: its marker
// reader returns markers or refuses the text with XMP_Error, nothing else.
// No text it returns holds a NUL. What it returns is written as tracks (one per type, each marker at the
// rate it is exact at; a text XMP cannot hold is refused with XMP_Error) and
// read back: every start and duration must come back to the tick.

#include <qelchrono/InterchangeImport.h>
#include <qelchrono/MarkerIO.h>
#include <xmptoolkit/XMP.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

template <typename Reader>
int FuzzInterchangeReader(const std::uint8_t* data, std::size_t size, Reader read) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<qelchrono::InterchangeMarker> markers;
  try {
    markers = read(text);
  } catch (const XMP_Error&) {
    return 0;
  }
  // The one text rule: a text is refused, never cut, so no reader hands
  // on a NUL (a WriteTracks refusal would hide where it came from).
  for (const auto& marker : markers)
    for (const std::string* field : {&marker.name, &marker.comment, &marker.type, &marker.markerID})
      if (field->find('\0') != std::string::npos) std::abort();
  SXMPMeta meta;
  try {
    qelchrono::InterchangeImport::WriteTracks(meta, markers);
  } catch (const XMP_Error&) {
    return 0;
  }
  std::vector<boost::shared_ptr<qelchrono::Marker>> back;
  qelchrono::ReadAllMarkers(meta, back);
  if (back.size() != markers.size()) std::abort();
  std::vector<std::pair<std::int64_t, std::int64_t>> written, readBack;
  for (const auto& marker : markers) written.emplace_back(marker.start, marker.duration);
  for (const auto& marker : back)
    readBack.emplace_back(marker->GetStartTime().GetTicks(), marker->GetDuration().GetTicks());
  std::sort(written.begin(), written.end());
  std::sort(readBack.begin(), readBack.end());
  if (written != readBack) std::abort();
  return 0;
}

#endif
