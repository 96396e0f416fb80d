// The FCP 7 XML (xmeml) marker reader over arbitrary text, through the checks
// every interchange reader meets (InterchangeFuzzing.h).
// fuzz-dictionaries: xmp
#include "InterchangeFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzInterchangeReader(data, size, [](const std::string& text) {
    return qelchrono::InterchangeImport::ReadFCP7XML(text);
  });
}
