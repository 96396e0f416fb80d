// Drives the tool's marker list readers (JSON, JSON Lines and CSV, as
// `markers set --from` reads them) with arbitrary bytes. Besides the
// sanitizers it checks that every refusal is an InputError (exit 2, with the
// file named) and that what the readers accept is whole, storable text: the
// markers then write into XMP without a Unicode error (205), since a NUL, bad
// UTF-8 or an unpaired surrogate must have been refused by the reader.
// fuzz-dictionaries: json
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <qelchrono/MarkerIO.h>

#include "app/ToolError.h"
#include "model/MarkerInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qelchrono::tool::MarkerList markers;
  try {
    markers = qelchrono::tool::ParseMarkerList(text, "fuzz.json");
  } catch (const qelchrono::tool::InputError& e) {
    if (std::string(e.what()).rfind("fuzz.json: ", 0) != 0) {
      std::fprintf(stderr, "refusal without the file name: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  SXMPMeta xmp;
  try {
    qelchrono::WriteAllMarkers(markers, xmp, 254016000000, 1);
  } catch (const XMP_Error& e) {
    // Control characters XML cannot hold are the toolkit's to refuse (5).
    if (e.GetID() == kXMPErr_BadUnicode) {
      std::fprintf(stderr, "accepted text the library refuses: %s\n", e.GetErrMsg());
      std::abort();
    }
    return 0;
  }
  qelchrono::tool::MarkerList read;
  qelchrono::ReadAllMarkers(xmp, read);
  if (read.size() != markers.size()) {
    std::fprintf(stderr, "%zu markers written, %zu read back\n", markers.size(), read.size());
    std::abort();
  }
  return 0;
}
