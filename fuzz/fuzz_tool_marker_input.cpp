// Drives the library's marker list readers (JSON, JSON Lines and CSV, as
// `markers set --from` reads them) with arbitrary bytes. Besides the
// sanitizers it checks that every refusal is an InputError (exit 2, with the
// file named) and that what the readers accept is whole, storable text: the
// markers then write into XMP without a Unicode error (205), since a NUL or
// bad UTF-8 must have been refused by the reader.
// fuzz-dictionaries: json
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <qelchrono/MarkerIO.h>

#include <qelchrono/MarkerList.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qelchrono::MarkerListInput markers;
  try {
    markers = qelchrono::ReadMarkerList(text, "fuzz.json");
  } catch (const qelchrono::InputError& e) {
    // Named first: "fuzz.json: reason", or "fuzz.json is an MP4 file, ..."
    // for a file of another kind.
    const std::string message = e.what();
    if (message.rfind("fuzz.json: ", 0) != 0 && message.rfind("fuzz.json is ", 0) != 0) {
      std::fprintf(stderr, "refusal without the file name: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  SXMPMeta xmp;
  try {
    qelchrono::WriteMarkerList(xmp, markers);
  } catch (const XMP_Error& e) {
    // Control characters XML cannot hold are the toolkit's to refuse (5).
    if (e.GetID() == kXMPErr_BadUnicode) {
      std::fprintf(stderr, "accepted text the library refuses: %s\n", e.GetErrMsg());
      std::abort();
    }
    return 0;
  }
  std::vector<boost::shared_ptr<qelchrono::Marker>> read;
  qelchrono::ReadAllMarkers(xmp, read);
  if (read.size() != markers.markers.size()) {
    std::fprintf(stderr, "%zu markers written, %zu read back\n", markers.markers.size(), read.size());
    std::abort();
  }
  return 0;
}
