// Reads the media clock (ISO/QuickTime headers, sample tables, fragments and
// tmcd; RIFF fmt/bext/ds64 and AVI stream headers; MP3 frame, Xing and VBRI
// headers) from arbitrary bytes. Bytes in memory cannot fail to read, so any
// MediaError is a fault; every ratio is in lowest terms with a positive
// denominator, and a start timecode has the form HH:MM:SS:FF or HH:MM:SS;FF.
// fuzz-dictionaries: media
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>

#include <qelmedia/MediaClock.h>
#include <qelmedia/MediaFile.h>

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "media clock: %s\n", what);
  std::abort();
}

void CheckRatio(const std::optional<qelmedia::Rational>& r, bool positive, const char* field) {
  if (!r) return;
  if (r->denominator <= 0 || r->numerator < 0 || (positive && r->numerator == 0)) Fault(field);
  if (std::gcd(r->numerator, r->denominator) != 1) Fault(field);
}

void CheckTimecode(const std::string& text, bool dropFrame) {
  if (text.size() < 11) Fault("timecode too short");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = i == 2 || i == 5 || i == 8;
    if (separator ? c != (i == 8 ? (dropFrame ? ';' : ':') : ':') : (c < '0' || c > '9')) Fault("timecode form");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qelmedia::MediaClock clock;
  try {
    clock = qelmedia::ReadMediaClockFromBytes(bytes, "fuzz");
  } catch (const qelmedia::MediaError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("raised MediaError on bytes in memory");
  }
  CheckRatio(clock.frameRate, true, "frame rate");
  CheckRatio(clock.duration, false, "duration");
  CheckRatio(clock.startTime, false, "start time");
  if (clock.startTimecode) CheckTimecode(*clock.startTimecode, clock.dropFrame);
  if (clock.sampleRate && *clock.sampleRate == 0) Fault("sample rate 0");
  return 0;
}
