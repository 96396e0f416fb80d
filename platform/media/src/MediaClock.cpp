// The media clock: the container family the file's first bytes show picks
// the reader; every other format has no clock.

#include "qelmedia/MediaClock.h"

#include <cstring>
#include <numeric>

#include <qelmediatypes/TimecodeLabel.h>

#include "ClockReaders.h"

namespace qelmedia {
namespace detail {

void ClockSource::ReadRaw(std::uint64_t offset, char* out, std::size_t length) const {
  // Read has checked the range against the same size: what fails here is
  // the file itself.
  try {
    // The wrapped source returns a string, so the bytes pass through a temporary and are then
    // copied into the caller's buffer.
    const std::string bytes = m_inner.Read(offset, length, "data");
    std::memcpy(out, bytes.data(), length);
  } catch (const MediaError&) {
    // Set before the rethrow, so the failure stays recorded on this object even when a caller
    // catches the exception.
    m_readFailed = true;
    throw;
  }
}

// Reduces first and checks the range afterwards, so a pair too large for Rational can still fit:
// 2^63 over 2 becomes 2^62 over 1. A zero numerator gives 0 over 1, since gcd(0, den) is den.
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
  // The builtin returns true on overflow; a wrapped product is not passed on.
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::string> TimecodeText(std::uint64_t frame, std::uint32_t framesPerSecond, bool dropFrame,
                                        bool wrapAt24Hours) {
  using qelmediatypes::TimecodeLabel;
  // The 2^40 bound also keeps the cast to a signed frame number below lossless.
  if (framesPerSecond == 0 || frame > (std::uint64_t{1} << 40)) return std::nullopt;
  if (dropFrame && !TimecodeLabel::CanDropFrames(framesPerSecond)) return std::nullopt;
  TimecodeLabel label = TimecodeLabel::OfFrame(static_cast<std::int64_t>(frame), framesPerSecond, dropFrame);
  // Frame 2,250,000 at 25 fps is hour 25: wrapped it becomes hour 1, unwrapped it stays 25.
  // Without wrapping, labels from hour 100 on are refused.
  if (wrapAt24Hours) label.hours %= 24;
  if (label.hours > 99) return std::nullopt;
  return label.Text();
}

namespace {

constexpr std::size_t kHeadBytes = 512;

MediaClock ReadClock(const ByteSource& file) {
  // Readers get this wrapper and not the file itself, so their reads go through ReadRaw and its
  // failure flag.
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
