// The clock of RIFF files, from their header chunks:
//
//   WAV, RF64, BW64  "fmt " sample rate; duration = data bytes / block
//                    align / sample rate for PCM, float, A-law and µ-law
//                    (RF64: the data size from ds64), else the "fact"
//                    chunk's sample count / sample rate; start = the "bext"
//                    chunk's 64-bit TimeReference (samples since midnight)
//                    / sample rate.
//   AVI              the first video stream header (hdrl/strl/strh
//                    "vids"): dwRate / dwScale frames a second, dwLength
//                    frames long; without it the main header (avih:
//                    microseconds per frame times total frames) for the
//                    duration. The first audio stream's format (strf
//                    WAVEFORMATEX) for the sample rate.

#include <optional>

#include "ClockReaders.h"
#include "ContainerWalk.h"

namespace qelmedia::detail {
namespace {

// AVI header lists are a few chunks each; more is no AVI header.
constexpr std::size_t kMaxListChunks = 10'000;

// The data of a chunk, at most `length` bytes of it; shorter data is
// damaged.
std::string Data(const ClockSource& source, const RiffChunkSpan& chunk, std::uint64_t length) {
  if (chunk.size < length) source.Fail("chunk '" + chunk.id + "' is too short");
  return source.Read(chunk.DataOffset(), length, "chunk");
}

std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

const RiffChunkSpan* Find(const std::vector<RiffChunkSpan>& chunks, std::string_view id) {
  for (const auto& chunk : chunks)
    if (chunk.id == id) return &chunk;
  return nullptr;
}

// The list type of a "LIST" chunk.
std::string ListType(const ClockSource& source, const RiffChunkSpan& chunk) {
  return chunk.id == "LIST" && chunk.size >= 4 ? source.Read(chunk.DataOffset(), 4, "list type") : std::string();
}

// The chunks inside a LIST chunk (after its list type).
std::vector<RiffChunkSpan> ListChildren(const ClockSource& source, const RiffChunkSpan& list) {
  std::vector<RiffChunkSpan> chunks;
  const std::uint64_t end = list.DataOffset() + list.size;
  std::uint64_t pos = list.DataOffset() + 4;
  while (end - pos >= 8) {
    if (chunks.size() >= kMaxListChunks) source.Fail("too many chunks in a LIST");
    const std::string header = source.Read(pos, 8, "chunk header");
    RiffChunkSpan chunk{pos, header.substr(0, 4), Le32(header, 4)};
    if (chunk.size > end - pos - 8) source.Fail("chunk '" + chunk.id + "' runs past its LIST");
    chunks.push_back(chunk);
    pos += 8 + chunk.size + (chunk.size & 1);
    if (pos > end) break;
  }
  return chunks;
}

void ReadWave(const ClockSource& source, const std::vector<RiffChunkSpan>& chunks, MediaClock& clock) {
  const RiffChunkSpan* fmt = Find(chunks, "fmt ");
  if (!fmt) return;
  // WAVEFORMATEX: format tag, channels, samples a second, bytes a second,
  // block align; WAVE_FORMAT_EXTENSIBLE names the format in its subformat.
  const std::string format = Data(source, *fmt, 14);
  const std::uint32_t rate = Le32(format, 4);
  const std::uint16_t blockAlign = Le16(format, 12);
  std::uint16_t tag = Le16(format, 0);
  if (rate == 0) return;
  clock.sampleRate = rate;
  ReadClockPart(source, [&] {
    if (tag == 0xFFFE) tag = Le16(Data(source, *fmt, 26), 24);
    const bool perBlock = tag == 1 || tag == 3 || tag == 6 || tag == 7;  // PCM, float, A-law, µ-law
    const RiffChunkSpan* data = Find(chunks, "data");
    const RiffChunkSpan* fact = Find(chunks, "fact");
    if (perBlock && data && blockAlign) {
      clock.duration = ExactRatio(data->size / blockAlign, rate);
    } else if (fact) {
      clock.duration = ExactRatio(Le32(Data(source, *fact, 4)), rate);
    }
  });
  ReadClockPart(source, [&] {
    // bext: description (256), originator (32), reference (32), date (10),
    // time (8), then TimeReference low and high (32 bits each).
    if (const RiffChunkSpan* bext = Find(chunks, "bext")) clock.startTime = ExactRatio(Le64(Data(source, *bext, 346), 338), rate);
  });
}

void ReadAvi(const ClockSource& source, const std::vector<RiffChunkSpan>& chunks, MediaClock& clock) {
  const RiffChunkSpan* hdrl = nullptr;
  for (const auto& chunk : chunks)
    if (ListType(source, chunk) == "hdrl") {
      hdrl = &chunk;
      break;
    }
  if (!hdrl) return;
  const std::vector<RiffChunkSpan> header = ListChildren(source, *hdrl);
  bool haveVideo = false, haveAudio = false;
  for (const auto& strl : header) {
    if (ListType(source, strl) != "strl") continue;
    ReadClockPart(source, [&] {
      const std::vector<RiffChunkSpan> stream = ListChildren(source, strl);
      const RiffChunkSpan* strh = Find(stream, "strh");
      if (!strh) return;
      // AVISTREAMHEADER: fccType, fccHandler, flags, priority/language,
      // initial frames, then dwScale, dwRate, dwStart, dwLength.
      const std::string head = Data(source, *strh, 36);
      const std::string type = head.substr(0, 4);
      if (type == "vids" && !haveVideo) {
        haveVideo = true;
        const std::uint32_t scale = Le32(head, 20), rate = Le32(head, 24), length = Le32(head, 32);
        if (scale == 0 || rate == 0) return;
        clock.frameRate = ExactRatio(rate, scale);
        if (length) clock.duration = ExactRatio(std::uint64_t(length) * scale, rate);
      } else if (type == "auds" && !haveAudio) {
        haveAudio = true;
        if (const RiffChunkSpan* strf = Find(stream, "strf"))
          if (std::uint32_t rate = Le32(Data(source, *strf, 8), 4)) clock.sampleRate = rate;
      }
    });
  }
  if (clock.duration) return;
  ReadClockPart(source, [&] {
    // AVIMAINHEADER: microseconds per frame, ..., total frames at byte 16.
    if (const RiffChunkSpan* avih = Find(header, "avih")) {
      const std::string main = Data(source, *avih, 20);
      const std::uint64_t micros = Le32(main, 0), frames = Le32(main, 16);
      if (micros && frames) clock.duration = ExactRatio(micros * frames, 1'000'000);
    }
  });
}

}  // namespace

MediaClock ReadRiffClock(const ClockSource& source) {
  MediaClock clock;
  ReadClockPart(source, [&] {
    const std::string form = source.Read(8, 4, "RIFF form type");
    const std::vector<RiffChunkSpan> chunks = ListRiffChunks(source);
    if (form == "WAVE") ReadWave(source, chunks, clock);
    if (form == "AVI ") ReadAvi(source, chunks, clock);
  });
  return clock;
}

}  // namespace qelmedia::detail
