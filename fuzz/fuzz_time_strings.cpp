// Drives the time, frame-rate and part string readers and writers with
// arbitrary text and numbers. Besides the sanitizers it checks the properties
// that must hold: writing a frame count with its rate and reading it back at
// that rate gives the same ticks again, and a frame-rate string made from a
// rate reads back as that rate.
// fuzz-dictionaries: time
#include <qelchrono/XMPDocOpsTemporal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using qelchrono::XMPDocOpsTemporal;

namespace {

const std::int64_t kTPS = XMPDocOpsTemporal::kTicksPerSecond;
__extension__ typedef __int128 Wide;  // exact products of two int64

std::int64_t Take64(const uint8_t*& data, size_t& size) {
  std::int64_t v = 0;
  if (size >= 8) {
    std::memcpy(&v, data, 8);
    data += 8;
    size -= 8;
  }
  return v;
}

// The reader and the writer keep the integer steps stored times were always
// converted with; past these bounds they switch to a rounded whole number of
// ticks per frame, which drifts by design (a frame count of about 10^7 at
// 196388/767 comes back several frames off). The round trip is only promised
// below them: the reader's count stays within INT64_MAX / (ticks per second,
// reduced by the numerator when it divides it), and the writer's rounded tick
// count within INT64_MAX / (the numerator when it does not divide it).
bool BothWaysExact(std::int64_t frames, std::int64_t num, std::int64_t den) {
  const Wide magnitude = frames < 0 ? -static_cast<Wide>(frames) : frames;
  std::int64_t mult = kTPS;  // reader
  std::int64_t mul = num;    // writer
  std::int64_t dv = kTPS;
  if (num == kTPS) {
    mult = 1;
    mul = 1;
    dv = 1;
  } else if (num != 1 && kTPS % num == 0) {
    mult = kTPS / num;
    mul = 1;
    dv = kTPS / num;
  }
  if (magnitude > INT64_MAX / mult) return false;
  const Wide ticks = magnitude * den * kTPS / num + 1;
  const Wide step = static_cast<Wide>(den) * dv / mul;
  return ticks + step / 2 < INT64_MAX / mul;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::int64_t a = Take64(data, size);
  const std::int64_t num = Take64(data, size);
  const std::int64_t den = Take64(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* ctext = text.c_str();  // stops at an embedded NUL, as callers' C texts do

  std::int64_t rn = num, rd = den;
  (void)XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(ctext, &rn, &rd, kTPS);
  (void)XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(ctext, num, den, a);
  std::string out;
  XMPDocOpsTemporal::ConvertTicksToExternalTimeString(&out, a, num, den, kTPS, true);
  XMPDocOpsTemporal::ConvertTicksToExternalTimeString(&out, a, num, den, a, false);
  (void)XMPDocOpsTemporal::ConvertTicksToSeconds(a);

  std::int64_t fn = 0, fd = 0;
  XMPDocOpsTemporal::ParseExternalFrameRateString(ctext, &fn, &fd);
  XMPDocOpsTemporal::CreateExternalFrameRateString(&out, num, den);
  if (num > 0 && den > 0) {
    std::int64_t pn = 0, pd = 0;
    XMPDocOpsTemporal::ParseExternalFrameRateString(out.c_str(), &pn, &pd);
    if (pn != num || pd != den) {
      std::fprintf(stderr, "frame rate %lld/%lld wrote \"%s\", read %lld/%lld\n", (long long)num, (long long)den,
                   out.c_str(), (long long)pn, (long long)pd);
      std::abort();
    }
  }

  std::int64_t s = 0, sn = num, sd = den, d = 0, dn = num, dd = den;
  std::string path;
  XMPDocOpsTemporal::ParsePart(ctext, &s, &sn, &sd, &d, &dn, &dd, INT64_MAX, &path);
  XMPDocOpsTemporal::CreatePartString(&out, a, num, den, s, dn, dd, INT64_MAX, ctext);
  XMPDocOpsTemporal::ParsePart(out.c_str(), &s, &sn, &sd, &d, &dn, &dd, INT64_MAX, &path);

  // Whole frames at a sane rate survive writing with the rate and reading back.
  if (num > 0 && num <= 1000000 && den > 0 && den <= 1000000) {
    const std::int64_t frames = a % 1000000000LL;
    // Stay where the tick count cannot saturate (about 10^7 seconds).
    if (static_cast<long double>(frames < 0 ? -frames : frames) * den / num > 1e7L) return 0;
    if (!BothWaysExact(frames, num, den)) return 0;
    std::int64_t rn2 = 1, rd2 = 1;
    const std::string frameText = std::to_string(frames) + "f" + std::to_string(num) + "s" + std::to_string(den);
    const std::int64_t ticks = XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(frameText.c_str(), &rn2, &rd2, kTPS);
    std::string back;
    XMPDocOpsTemporal::ConvertTicksToExternalTimeString(&back, ticks, num, den, kTPS, true);
    std::int64_t rn3 = 1, rd3 = 1;
    const std::int64_t again = XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(back.c_str(), &rn3, &rd3, kTPS);
    if (ticks != 0 && again != ticks) {
      std::fprintf(stderr, "\"%s\" -> %lld ticks -> \"%s\" -> %lld ticks\n", frameText.c_str(), (long long)ticks,
                   back.c_str(), (long long)again);
      std::abort();
    }
  }
  return 0;
}
