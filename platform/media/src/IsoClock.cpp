// The clock of ISO base media (MP4, M4A, 3GP) and QuickTime (MOV) files,
// from moov's headers and sample tables:
//
//   duration     mvhd (movie time scale), but no later than the longest
//                picture or sound track ends (tkhd); without it the longest track
//                (mdhd, else tkhd). Fragmented files: mvex/mehd, else the
//                sum of the fragments' sample durations (moof/traf: tfhd,
//                trun, trex defaults) per track, the longest track.
//   frame rate   the first video track (hdlr 'vide'): its mdhd time scale
//                over the stts (and trun) sample delta when every sample
//                has the same delta but perhaps the first and the last,
//                as ffprobe's r_frame_rate; else samples over their summed
//                durations, as ffprobe's avg_frame_rate.
//   timecode     the first tmcd track: the sample entry's flags (drop
//                frame, 24-hour wrap), time scale, frame duration and
//                frames per second, and its first sample's 32-bit frame
//                number (the one read of sample data, 4 bytes).
//   sample rate  the first audio track's sample entry, else its mdhd time
//                scale.
//
// Each part is read on its own: a damaged table leaves its field open.

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "ClockReaders.h"
#include "ContainerWalk.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint64_t kAllOnes32 = 0xFFFFFFFFu;
constexpr std::uint64_t kAllOnes64 = ~std::uint64_t{0};
// Tables are read this many bytes at a time.
constexpr std::uint64_t kTableBlock = 64 * 1024;

using Boxes = std::vector<IsoBoxSpan>;

const IsoBoxSpan* Find(const Boxes& boxes, std::string_view type) {
  for (const auto& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

Boxes Children(const ClockSource& source, const IsoBoxSpan& box) {
  return ListIsoBoxes(source, box.contentOffset, box.end, true);
}

// The children of the child of `boxes` of type `type` (empty without one).
Boxes ChildrenOf(const ClockSource& source, const Boxes& boxes, std::string_view type) {
  const IsoBoxSpan* box = Find(boxes, type);
  return box ? Children(source, *box) : Boxes{};
}

// The first `length` content bytes of a box; a shorter box is damaged.
std::string Content(const ClockSource& source, const IsoBoxSpan& box, std::uint64_t length) {
  if (box.ContentSize() < length) source.Fail("box '" + box.type + "' is too short");
  return source.Read(box.contentOffset, length, "box");
}

// A full box's time scale and duration (mvhd, mdhd: version 0 or 1); the
// duration is empty when the box says it is unknown (all ones) or 0.
struct ScaleAndDuration {
  std::uint32_t timescale = 0;
  std::optional<std::uint64_t> duration;
};

ScaleAndDuration ReadScaleAndDuration(const ClockSource& source, const IsoBoxSpan& box) {
  const std::string head = Content(source, box, 1);
  ScaleAndDuration result;
  std::uint64_t duration = 0;
  if (head[0] == 1) {
    const std::string content = Content(source, box, 32);
    result.timescale = Be32(content, 20);
    duration = Be64(content, 24);
    if (duration == kAllOnes64) return result;
  } else {
    const std::string content = Content(source, box, 20);
    result.timescale = Be32(content, 12);
    duration = Be32(content, 16);
    if (duration == kAllOnes32) return result;
  }
  if (duration > 0) result.duration = duration;
  return result;
}

// Runs of equal sample durations, as stts and trun state them.
class SampleTiming {
 public:
  void Add(std::uint64_t count, std::uint64_t delta) {
    if (count == 0) return;
    if (m_runs == 0 || delta != m_lastDelta) {
      if (m_runs == 0) m_firstDelta = delta;
      if (m_runs == 1) m_secondDelta = delta;
      m_runs = std::min(m_runs + 1, 4);
      m_lastDelta = delta;
      m_lastRunCount = 0;
    }
    if (m_runs == 1) m_firstRunCount = Sum(m_firstRunCount, count);
    m_lastRunCount = Sum(m_lastRunCount, count);
    m_samples = Sum(m_samples, count);
    auto product = CheckedProduct(count, delta);
    m_duration = product ? Sum(m_duration, *product) : std::nullopt;
  }

  std::optional<std::uint64_t> Samples() const { return m_samples; }
  // The sum of the sample durations, in the media's time scale.
  std::optional<std::uint64_t> Duration() const { return m_duration; }

  // The delta every sample has but perhaps the first and the last (muxers
  // stretch the first to make up for an audio delay, and cut the last).
  std::optional<std::uint64_t> CommonDelta() const {
    const bool firstAlone = m_firstRunCount == std::uint64_t{1}, lastAlone = m_lastRunCount == std::uint64_t{1};
    if (m_runs == 1 || (m_runs == 2 && lastAlone)) return m_firstDelta;
    if ((m_runs == 2 && firstAlone) || (m_runs == 3 && firstAlone && lastAlone)) return m_secondDelta;
    return std::nullopt;
  }

  std::optional<Rational> Rate(std::uint32_t timescale) const {
    if (timescale == 0 || m_runs == 0) return std::nullopt;
    if (auto delta = CommonDelta()) return *delta ? ExactRatio(timescale, *delta) : std::nullopt;
    if (!m_samples || !m_duration || *m_duration == 0) return std::nullopt;
    auto ticks = CheckedProduct(*m_samples, timescale);
    return ticks ? ExactRatio(*ticks, *m_duration) : std::nullopt;
  }

 private:
  static std::optional<std::uint64_t> Sum(std::optional<std::uint64_t> a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (!a || __builtin_add_overflow(*a, b, &sum)) return std::nullopt;
    return sum;
  }

  int m_runs = 0;  // 0 to 3, or 4 for "more than three"
  std::uint64_t m_firstDelta = 0, m_secondDelta = 0, m_lastDelta = 0;
  std::optional<std::uint64_t> m_firstRunCount = 0, m_lastRunCount = 0, m_samples = 0, m_duration = 0;
};

// Calls each(record) for `count` records of `width` bytes at `offset`,
// reading a block at a time; the caller has checked they lie in their box.
template <class Each>
void ForEachRecord(const ClockSource& source, std::uint64_t offset, std::uint64_t count, std::size_t width,
                   Each&& each) {
  const std::uint64_t perBlock = kTableBlock / width;
  while (count > 0) {
    const std::uint64_t n = std::min(count, perBlock);
    const std::string block = source.Read(offset, n * width, "sample table");
    for (std::uint64_t i = 0; i < n; ++i) each(std::string_view(block).substr(static_cast<std::size_t>(i * width), width));
    offset += n * width;
    count -= n;
  }
}

// The entry count of a table box (version/flags, count, then records of
// `width` bytes after `skip` more bytes), checked against the box.
std::uint64_t TableCount(const ClockSource& source, const IsoBoxSpan& box, std::uint64_t skip, std::uint64_t width) {
  const std::uint64_t count = Be32(Content(source, box, 8 + skip), 4 + static_cast<std::size_t>(skip));
  if (count > (box.ContentSize() - 8 - skip) / width) source.Fail("table '" + box.type + "' runs past its box");
  return count;
}

SampleTiming ReadStts(const ClockSource& source, const IsoBoxSpan& stts) {
  SampleTiming timing;
  const std::uint64_t count = TableCount(source, stts, 0, 8);
  ForEachRecord(source, stts.contentOffset + 8, count, 8,
                [&](std::string_view entry) { timing.Add(Be32(entry), Be32(entry, 4)); });
  return timing;
}

struct Track {
  std::uint32_t id = 0;
  std::string handler;
  ScaleAndDuration media;                  // mdhd
  std::optional<std::uint64_t> headerDuration;  // tkhd, in the movie's time scale
  std::optional<SampleTiming> timing = SampleTiming();  // stts (and the fragments'); empty when damaged
  std::string entryType;                   // the first sample entry's type
  std::string entry;                       // its first bytes
  std::optional<std::uint64_t> firstChunk; // stco/co64 entry 1
  std::optional<std::uint64_t> firstSampleSize;
};

Track ReadTrack(const ClockSource& source, const IsoBoxSpan& trak) {
  Track track;
  const Boxes parts = Children(source, trak);
  if (const IsoBoxSpan* tkhd = Find(parts, "tkhd")) {
    ReadClockPart(source, [&] {
      const bool wide = Content(source, *tkhd, 1)[0] == 1;
      const std::string content = Content(source, *tkhd, wide ? 36 : 24);
      track.id = Be32(content, wide ? 20 : 12);
      const std::uint64_t duration = wide ? Be64(content, 28) : Be32(content, 20);
      if (duration > 0 && duration != (wide ? kAllOnes64 : kAllOnes32)) track.headerDuration = duration;
    });
  }
  const Boxes mdia = ChildrenOf(source, parts, "mdia");
  if (const IsoBoxSpan* mdhd = Find(mdia, "mdhd"))
    ReadClockPart(source, [&] { track.media = ReadScaleAndDuration(source, *mdhd); });
  if (const IsoBoxSpan* hdlr = Find(mdia, "hdlr"))
    ReadClockPart(source, [&] { track.handler = Content(source, *hdlr, 12).substr(8, 4); });
  const Boxes stbl = ChildrenOf(source, ChildrenOf(source, mdia, "minf"), "stbl");
  if (const IsoBoxSpan* stts = Find(stbl, "stts")) {
    track.timing.reset();
    ReadClockPart(source, [&] { track.timing = ReadStts(source, *stts); });
  }
  if (track.handler != "vide" && track.handler != "soun" && track.handler != "tmcd") return track;
  if (const IsoBoxSpan* stsd = Find(stbl, "stsd")) {
    ReadClockPart(source, [&] {
      if (TableCount(source, *stsd, 0, 8) == 0) return;
      const std::string head = source.Read(stsd->contentOffset + 8, 8, "sample entry");
      const std::uint64_t size = Be32(head);
      if (size < 8 || size > stsd->ContentSize() - 8) source.Fail("sample entry runs past its box");
      track.entryType = head.substr(4, 4);
      track.entry = source.Read(stsd->contentOffset + 8, std::min<std::uint64_t>(size, 64), "sample entry");
    });
  }
  if (track.handler != "tmcd") return track;
  ReadClockPart(source, [&] {
    const IsoBoxSpan* stco = Find(stbl, "stco");
    const IsoBoxSpan* co64 = stco ? nullptr : Find(stbl, "co64");
    if (stco && TableCount(source, *stco, 0, 4) > 0) track.firstChunk = Be32(Content(source, *stco, 12), 8);
    if (co64 && TableCount(source, *co64, 0, 8) > 0) track.firstChunk = Be64(Content(source, *co64, 16), 8);
  });
  if (const IsoBoxSpan* stsz = Find(stbl, "stsz")) {
    ReadClockPart(source, [&] {
      const std::uint32_t uniform = Be32(Content(source, *stsz, 8), 4);
      if (uniform != 0) {
        track.firstSampleSize = uniform;
      } else if (TableCount(source, *stsz, 4, 4) > 0) {
        track.firstSampleSize = Be32(Content(source, *stsz, 16), 12);
      }
    });
  }
  return track;
}

using TimingById = std::map<std::uint32_t, SampleTiming>;

// The fragments' sample durations added to `timings` (per track ID), over
// every moof; false, with `timings` part-filled, when a fragment is damaged.
bool ReadFragments(const ClockSource& source, const Boxes& top, const std::map<std::uint32_t, std::uint32_t>& trex,
                   TimingById& timings) {
  bool whole = false;
  ReadClockPart(source, [&] {
    for (const auto& moof : top) {
      if (moof.type != "moof") continue;
      for (const auto& traf : Children(source, moof)) {
        if (traf.type != "traf") continue;
        const Boxes parts = Children(source, traf);
        const IsoBoxSpan* tfhd = Find(parts, "tfhd");
        if (!tfhd) source.Fail("track fragment without tfhd");
        const std::string head = Content(source, *tfhd, 8);
        const std::uint32_t flags = Be32(head) & 0xFFFFFF, id = Be32(head, 4);
        std::uint64_t at = 8 + ((flags & 0x01) ? 8 : 0) + ((flags & 0x02) ? 4 : 0);
        std::uint64_t defaultDuration = 0;
        if (flags & 0x08) {
          defaultDuration = Be32(Content(source, *tfhd, at + 4), static_cast<std::size_t>(at));
        } else if (auto found = trex.find(id); found != trex.end()) {
          defaultDuration = found->second;
        }
        SampleTiming& timing = timings[id];
        for (const auto& trun : parts) {
          if (trun.type != "trun") continue;
          const std::string runHead = Content(source, trun, 8);
          const std::uint32_t runFlags = Be32(runHead) & 0xFFFFFF;
          const std::uint64_t samples = Be32(runHead, 4);
          const std::uint64_t skip = ((runFlags & 0x001) ? 4 : 0) + ((runFlags & 0x004) ? 4 : 0);
          if (!(runFlags & 0x100)) {
            if (skip > trun.ContentSize() - 8) source.Fail("trun too short");
            timing.Add(samples, defaultDuration);
            continue;
          }
          std::size_t width = 0;
          for (std::uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u})
            if (runFlags & bit) width += 4;
          if (skip > trun.ContentSize() - 8 || samples > (trun.ContentSize() - 8 - skip) / width)
            source.Fail("trun runs past its box");
          ForEachRecord(source, trun.contentOffset + 8 + skip, samples, width,
                        [&](std::string_view record) { timing.Add(1, Be32(record)); });
        }
      }
    }
    whole = true;
  });
  return whole;
}

// Whether a < b, both with positive denominators.
bool Shorter(const Rational& a, const Rational& b) {
  __extension__ using Wide = __int128;
  return Wide(a.numerator) * b.denominator < Wide(b.numerator) * a.denominator;
}

std::optional<Rational> MediaLength(const Track& track, std::uint32_t movieTimescale) {
  if (track.media.duration && track.media.timescale) return ExactRatio(*track.media.duration, track.media.timescale);
  if (track.headerDuration && movieTimescale) return ExactRatio(*track.headerDuration, movieTimescale);
  return std::nullopt;
}

void ReadTimecode(const ClockSource& source, const Track& track, MediaClock& clock) {
  // tmcd sample entry: 8 header, 6 reserved, 2 data reference index, 4
  // reserved, then flags, time scale, frame duration (32 bits each) and
  // frames per second (8 bits).
  if (track.entryType != "tmcd" || track.entry.size() < 33) return;
  const std::uint32_t flags = Be32(track.entry, 20), timescale = Be32(track.entry, 24),
                      frameDuration = Be32(track.entry, 28);
  std::uint32_t fps = std::uint8_t(track.entry[32]);
  const bool dropFrame = flags & 0x1, wrap24 = flags & 0x2, negativeAllowed = flags & 0x4, counter = flags & 0x8;
  clock.dropFrame = dropFrame;
  if (counter || !track.firstChunk || !track.firstSampleSize || *track.firstSampleSize < 4) return;
  if (!source.Contains(*track.firstChunk, 4)) return;
  const std::uint32_t frame = Be32(source.Read(*track.firstChunk, 4, "timecode sample"));
  if (negativeAllowed && (frame & 0x80000000u)) return;  // before zero: no HH:MM:SS:FF form
  if (fps == 0 && frameDuration)
    fps = static_cast<std::uint32_t>((std::uint64_t(timescale) + frameDuration / 2) / frameDuration);
  clock.startTimecode = TimecodeText(frame, fps, dropFrame, wrap24);
  if (auto ticks = CheckedProduct(frame, frameDuration)) clock.startTime = ExactRatio(*ticks, timescale);
}

std::optional<std::uint32_t> AudioRate(const Track& track) {
  // Sound sample entry: 8 header, 8 reserved/reference, 2 version, 6
  // revision/vendor, 8 channels/size/ids, then the rate as 16.16; version 2
  // (QuickTime) states it as a 64-bit float at byte 40.
  if (track.entry.size() >= 36) {
    const std::uint16_t version = Be16(track.entry, 16);
    if (version == 2 && track.entry.size() >= 48) {
      const std::uint64_t bits = Be64(track.entry, 40);
      double rate = 0;
      static_assert(sizeof rate == sizeof bits, "64-bit double");
      std::memcpy(&rate, &bits, sizeof rate);
      if (rate >= 1 && rate <= 4294967295.0 && rate == static_cast<double>(static_cast<std::uint32_t>(rate)))
        return static_cast<std::uint32_t>(rate);
    } else if (version < 2) {
      if (std::uint32_t rate = Be32(track.entry, 32) >> 16) return rate;
    }
  }
  if (track.media.timescale) return track.media.timescale;
  return std::nullopt;
}

}  // namespace

MediaClock ReadIsoClock(const ClockSource& source) {
  MediaClock clock;
  Boxes top;
  Boxes moov;
  ReadClockPart(source, [&] {
    top = ListIsoBoxes(source, 0, source.Size(), false);
    if (const IsoBoxSpan* box = Find(top, "moov")) moov = Children(source, *box);
  });
  if (moov.empty()) return clock;

  ScaleAndDuration movie;
  if (const IsoBoxSpan* mvhd = Find(moov, "mvhd")) ReadClockPart(source, [&] { movie = ReadScaleAndDuration(source, *mvhd); });
  std::optional<std::uint64_t> fragmentDuration;
  std::map<std::uint32_t, std::uint32_t> trexDurations;
  ReadClockPart(source, [&] {
    for (const auto& box : ChildrenOf(source, moov, "mvex")) {
      if (box.type == "mehd") {
        const bool wide = Content(source, box, 1)[0] == 1;
        const std::string content = Content(source, box, wide ? 12 : 8);
        const std::uint64_t duration = wide ? Be64(content, 4) : Be32(content, 4);
        if (duration > 0) fragmentDuration = duration;
      } else if (box.type == "trex") {
        const std::string content = Content(source, box, 16);
        trexDurations[Be32(content, 4)] = Be32(content, 12);
      }
    }
  });

  std::vector<Track> tracks;
  for (const auto& trak : moov)
    if (trak.type == "trak") ReadClockPart(source, [&] { tracks.push_back(ReadTrack(source, trak)); });

  // Duration.
  const bool fragmented = std::any_of(top.begin(), top.end(), [](const IsoBoxSpan& box) { return box.type == "moof"; });
  if (fragmented) {
    if (fragmentDuration) {
      clock.duration = ExactRatio(*fragmentDuration, movie.timescale);
    }
    // The samples in moov come first, then the fragments'.
    TimingById timings;
    for (const auto& track : tracks)
      if (track.timing) timings.emplace(track.id, *track.timing);
    const bool whole = ReadFragments(source, top, trexDurations, timings);
    for (auto& track : tracks) {
      auto found = timings.find(track.id);
      if (whole && track.timing && found != timings.end()) {
        track.timing = found->second;
      } else {
        track.timing.reset();
      }
    }
    if (!clock.duration && whole) {
      for (const auto& track : tracks) {
        if (!track.timing || !track.timing->Duration() || !track.media.timescale) continue;
        auto length = ExactRatio(*track.timing->Duration(), track.media.timescale);
        if (length && length->numerator > 0 && (!clock.duration || Shorter(*clock.duration, *length)))
          clock.duration = length;
      }
    }
  } else if (movie.duration) {
    clock.duration = ExactRatio(*movie.duration, movie.timescale);
    // The movie lasts as long as its longest track, and a chapter or text
    // track may run past the picture and sound (ffmpeg keeps a chapter's
    // end as it was given): the media ends where the last of those ends.
    std::optional<std::uint64_t> media;
    for (const auto& track : tracks)
      if ((track.handler == "vide" || track.handler == "soun") && track.headerDuration)
        media = std::max(media.value_or(0), *track.headerDuration);
    if (media && *media < *movie.duration) clock.duration = ExactRatio(*media, movie.timescale);
  }
  if (!clock.duration && !fragmented) {
    for (const auto& track : tracks) {
      auto length = MediaLength(track, movie.timescale);
      if (length && (!clock.duration || Shorter(*clock.duration, *length))) clock.duration = length;
    }
  }

  // Frame rate: the first video track; a single picture (cover art) only
  // when there is no other.
  const Track* video = nullptr;
  for (const auto& track : tracks) {
    if (track.handler != "vide" || !track.timing || !track.timing->Rate(track.media.timescale)) continue;
    const bool still = track.timing->Samples() == std::uint64_t{1};
    if (!video || (!still && video->timing->Samples() == std::uint64_t{1})) video = &track;
    if (!still) break;
  }
  if (video) clock.frameRate = video->timing->Rate(video->media.timescale);

  for (const auto& track : tracks)
    if (track.handler == "tmcd" && track.entryType == "tmcd") {
      ReadClockPart(source, [&] { ReadTimecode(source, track, clock); });
      break;
    }
  for (const auto& track : tracks)
    if (track.handler == "soun") {
      clock.sampleRate = AudioRate(track);
      break;
    }
  return clock;
}

}  // namespace qelmedia::detail
