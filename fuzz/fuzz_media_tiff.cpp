// Reads and rewrites the XMP of TIFF and DNG files (IFD entries, tag 700)
// from arbitrary bytes; see MediaFuzzing.h for the checks.
// fuzz-dictionaries: media
#include "MediaFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return media_fuzzing::RunMediaInput(data, size, [](qelmedia::MediaFormat f) { return f == qelmedia::MediaFormat::kTiff; });
}
