#ifndef QELMEDIA_SRC_CLOCKREADERS_H
#define QELMEDIA_SRC_CLOCKREADERS_H

// The media clock's readers, one per container family, and what they share:
// exact ratios, timecode text, and the rule that a damaged structure leaves
// a field open while a failed read of the file is an error.

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSource.h"
#include "qelmedia/MediaClock.h"

namespace qelmedia::detail {

// num/den in lowest terms; empty when den is 0 or the reduced ratio does
// not fit 64-bit signed fields.
std::optional<Rational> ExactRatio(std::uint64_t num, std::uint64_t den);

// a * b, empty on overflow.
std::optional<std::uint64_t> CheckedProduct(std::uint64_t a, std::uint64_t b);

// The timecode of frame `frame` counted at `framesPerSecond` whole frames
// a second (qelmediatypes::TimecodeLabel): "HH:MM:SS:FF", or "HH:MM:SS;FF"
// when drop-frame. Hours wrap at 24 when `wrapAt24Hours`. Empty when the
// rate is 0, drop-frame is asked for a rate that cannot drop, or the hours
// need more than two digits.
std::optional<std::string> TimecodeText(std::uint64_t frame, std::uint32_t framesPerSecond, bool dropFrame,
                                        bool wrapAt24Hours);

// The source the readers walk: reads through `inner`, and remembers when a
// read of the file itself failed (as against a structure that points
// outside the file, which ByteSource refuses before reading).
class ClockSource final : public ByteSource {
 public:
  explicit ClockSource(const ByteSource& inner) : ByteSource(inner.Name()), m_inner(inner) {}
  std::uint64_t Size() const override { return m_inner.Size(); }
  bool ReadFailed() const { return m_readFailed; }

 protected:
  void ReadRaw(std::uint64_t offset, char* out, std::size_t length) const override;

 private:
  const ByteSource& m_inner;
  mutable bool m_readFailed = false;
};

// The clock of an ISO base media / QuickTime file.
MediaClock ReadIsoClock(const ClockSource& source);
// The clock of a RIFF file (WAV, RF64/BW64, AVI).
MediaClock ReadRiffClock(const ClockSource& source);
// The clock of an MPEG audio file.
MediaClock ReadMp3Clock(const ClockSource& source);

// Runs `part`, which fills some fields of a clock: a damaged structure
// (MediaError) leaves what it had not filled open; a failed read of the file
// is raised.
template <class Part>
void ReadClockPart(const ClockSource& source, Part&& part) {
  try {
    part();
  } catch (const MediaError&) {
    if (source.ReadFailed()) throw;
  }
}

}  // namespace qelmedia::detail

#endif
