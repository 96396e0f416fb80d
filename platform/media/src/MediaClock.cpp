// The media clock: the container family the file's first bytes show picks
// the reader; every other format has no clock.

#include "qelmedia/MediaClock.h"

#include <cstdio>
#include <cstring>
#include <numeric>

#include "ClockReaders.h"

namespace qelmedia {
namespace detail {

void ClockSource::ReadRaw(std::uint64_t offset, char* out, std::size_t length) const {
  // Read has checked the range against the same size: what fails here is
  // the file itself.
  try {
    const std::string bytes = m_inner.Read(offset, length, "data");
    std::memcpy(out, bytes.data(), length);
  } catch (const MediaError&) {
    m_readFailed = true;
    throw;
  }
}

std::optional<Rational> ExactRatio(std::uint64_t num, std::uint64_t den) {
  if (den == 0) return std::nullopt;
  const std::uint64_t divisor = std::gcd(num, den);
  if (divisor > 1) {
    num /= divisor;
    den /= divisor;
  }
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (num > kMax || den > kMax) return std::nullopt;
  return Rational{static_cast<std::int64_t>(num), static_cast<std::int64_t>(den)};
}

std::optional<std::uint64_t> CheckedProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::string> TimecodeText(std::uint64_t frame, std::uint32_t framesPerSecond, bool dropFrame,
                                        bool wrapAt24Hours) {
  const std::uint64_t fps = framesPerSecond;
  if (fps == 0 || frame > (std::uint64_t{1} << 40)) return std::nullopt;
  if (dropFrame) {
    // Frame numbers 0 and 1 (per 30 frames a second) of every minute but
    // every tenth are skipped: count the real frames back into numbers.
    if (fps % 30 != 0) return std::nullopt;
    const std::uint64_t dropped = fps / 15;
    const std::uint64_t perTenMinutes = fps * 600 - dropped * 9;
    const std::uint64_t perMinute = fps * 60 - dropped;
    const std::uint64_t tens = frame / perTenMinutes, rest = frame % perTenMinutes;
    frame += dropped * 9 * tens + (rest > dropped ? dropped * ((rest - dropped) / perMinute) : 0);
  }
  std::uint64_t hours = frame / (fps * 3600);
  if (wrapAt24Hours) hours %= 24;
  if (hours > 99) return std::nullopt;
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", static_cast<unsigned>(hours),
                static_cast<unsigned>(frame / (fps * 60) % 60), static_cast<unsigned>(frame / fps % 60),
                dropFrame ? ';' : ':', static_cast<unsigned>(frame % fps));
  return std::string(text);
}

namespace {

constexpr std::size_t kHeadBytes = 512;

MediaClock ReadClock(const ByteSource& file) {
  const ClockSource source(file);
  switch (DetectFormat(source.ReadUpTo(0, kHeadBytes))) {
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: return ReadIsoClock(source);
    case MediaFormat::kRiff: return ReadRiffClock(source);
    case MediaFormat::kMp3: return ReadMp3Clock(source);
    default: return {};
  }
}

}  // namespace
}  // namespace detail

MediaClock ReadMediaClock(const std::string& path) {
  const detail::FileSource source(path);
  return detail::ReadClock(source);
}

MediaClock ReadMediaClockFromBytes(std::string_view bytes, const std::string& name) {
  const detail::MemorySource source(bytes, name);
  return detail::ReadClock(source);
}

}  // namespace qelmedia
