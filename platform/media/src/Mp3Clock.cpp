// The clock of MPEG audio (MP3) files, from the first audio frame header
// after the ID3v2 tag: its sample rate, and the duration as
//   - the frame count of a Xing/Info or VBRI header in that first frame,
//     times the samples per frame, over the sample rate (exact for the
//     frames the encoder wrote, as ffprobe counts them);
//   - else an estimate for constant bit rate: the bytes from the first
//     frame to the end (less an ID3v1 tag) at the first frame's bit rate.
//     A variable-rate file without such a header gets a wrong length from
//     this; there is no exact length short of reading every frame, which
//     this reader does not do.
// The first frame is looked for in the 64 KiB after the tag (encoders and
// taggers leave padding or junk there) and taken when the frame after it
// agrees.

#include <optional>

#include "ClockReaders.h"
#include "ContainerWalk.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint64_t kSearchBytes = 64 * 1024;

struct FrameHeader {
  int version = 0;  // 1 (MPEG-1), 2 (MPEG-2), 25 (MPEG-2.5)
  int layer = 0;    // 1, 2, 3
  std::uint32_t sampleRate = 0;
  std::uint32_t kbps = 0;  // 0: free format
  std::uint32_t samplesPerFrame = 0;
  std::uint64_t length = 0;  // bytes, 0 for free format
  bool mono = false;
};

std::optional<FrameHeader> ParseFrameHeader(std::string_view b) {
  if (b.size() < 4 || std::uint8_t(b[0]) != 0xFF || (std::uint8_t(b[1]) & 0xE0) != 0xE0) return std::nullopt;
  static const std::uint16_t kKbps[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const std::uint32_t kRates[3] = {44100, 48000, 32000};
  const unsigned versionBits = (std::uint8_t(b[1]) >> 3) & 3, layerBits = (std::uint8_t(b[1]) >> 1) & 3;
  const unsigned rateIndex = (std::uint8_t(b[2]) >> 2) & 3, kbpsIndex = std::uint8_t(b[2]) >> 4;
  if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || kbpsIndex == 15) return std::nullopt;
  FrameHeader h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - static_cast<int>(layerBits);
  h.sampleRate = kRates[rateIndex] >> (h.version == 1 ? 0 : h.version == 2 ? 1 : 2);
  h.kbps = kKbps[h.version == 1 ? 0 : 1][h.layer - 1][kbpsIndex];
  h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 1) ? 576 : 1152;
  h.mono = (std::uint8_t(b[3]) >> 6) == 3;
  const std::uint64_t padding = (std::uint8_t(b[2]) >> 1) & 1;
  if (h.kbps)
    h.length = h.layer == 1 ? (12 * 1000 * std::uint64_t(h.kbps) / h.sampleRate + padding) * 4
                            : h.samplesPerFrame / 8 * 1000 * std::uint64_t(h.kbps) / h.sampleRate + padding;
  return h;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// The frame count of a Xing/Info or VBRI header in the frame at `frame`.
std::optional<std::uint64_t> VbrFrameCount(const ClockSource& source, std::uint64_t frame, const FrameHeader& h) {
  const std::string bytes = source.ReadUpTo(frame, 64);
  if (h.layer == 3) {
    // Xing/Info after the side information (17 or 32 bytes, 9 or 17 for
    // MPEG-2/2.5), as LAME writes it: tag, flags, frames when flag 1.
    const std::size_t at = 4 + (h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17));
    if (bytes.size() >= at + 12) {
      const std::string_view tag(bytes.data() + at, 4);
      if ((tag == "Xing" || tag == "Info") && (Be32(bytes, at + 4) & 1)) return Be32(bytes, at + 8);
    }
  }
  // VBRI: 32 bytes after the header: tag, version, delay, quality, bytes,
  // frames.
  if (bytes.size() >= 54 && bytes.compare(36, 4, "VBRI") == 0) return Be32(bytes, 50);
  return std::nullopt;
}

}  // namespace

MediaClock ReadMp3Clock(const ClockSource& source) {
  MediaClock clock;
  ReadClockPart(source, [&] {
    const std::uint64_t start = Id3v2TagSize(source);
    const std::string window = source.ReadUpTo(start, kSearchBytes + 4);
    std::optional<FrameHeader> first;
    std::uint64_t frame = 0;
    for (std::size_t i = 0; i + 4 <= window.size() && !first; ++i) {
      auto header = ParseFrameHeader(std::string_view(window).substr(i, 4));
      if (!header) continue;
      const std::uint64_t at = start + i;
      if (header->length && source.Contains(at + header->length, 4)) {
        auto next = ParseFrameHeader(source.Read(at + header->length, 4, "frame header"));
        if (!next || !SameStream(*header, *next)) continue;
      }
      first = header;
      frame = at;
    }
    if (!first) return;
    clock.sampleRate = first->sampleRate;
    if (auto frames = VbrFrameCount(source, frame, *first); frames && *frames > 0) {
      if (auto samples = CheckedProduct(*frames, first->samplesPerFrame))
        clock.duration = ExactRatio(*samples, first->sampleRate);
      return;
    }
    if (!first->kbps) return;
    std::uint64_t end = source.Size();
    if (end - frame >= 128 && source.Read(end - 128, 3, "ID3v1 tag") == "TAG") end -= 128;
    // Constant bit rate: bytes * 8 / (kbps * 1000) seconds.
    if (auto bits = CheckedProduct(end - frame, 8)) clock.duration = ExactRatio(*bits, std::uint64_t(first->kbps) * 1000);
  });
  return clock;
}

}  // namespace qelmedia::detail
