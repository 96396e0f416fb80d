// MP4/M4A/M4B and MOV chapters. Two forms exist and players read one or the
// other:
// - a chapter track: a text track (handler "text") that a "chap" track
//   reference of another track names; each sample is one chapter (a 16-bit
//   length, the title, optionally an "encd" box), its time and duration are
//   the sample's, in the track's time scale;
// - the Nero "chpl" box in moov/udta: a count, then per chapter a start in
//   100 ns units, a length byte and the title (no ends).
// Reading takes the chapter track when a reference names one, else chpl.
//
// Writing replaces both: every track a "chap" reference names is removed
// (its old samples stay as unreferenced bytes; a chapter data box this
// writer left is reused when it is right before moov, else it becomes a
// free box of the same size), and a new
// text track (after the last track) holds the chapters, referenced by every
// video and sound track; moov/udta gets a new chpl when it can hold the list
// (at most 255 chapters, titles of at most 255 bytes). The new samples go into
// a small mdat right before moov: media data is only copied, and chunk
// offsets behind a grown moov are moved. The chapter track's time scale is
// the smallest multiple of 1000 that holds every chapter time exactly (at
// most 2^31 - 1, else 1000 and times are rounded to milliseconds).
// MP4/MOV chapters have no ends of their own: a chapter lasts until the next
// one starts, so a gap between two chapters is part of the first; a first
// chapter that starts after 0 is preceded by an untitled sample.

#include <algorithm>
#include <numeric>
#include <set>

#include "ChapterFormats.h"
#include "IsoBoxes.h"

namespace qelmedia::detail {
namespace {

constexpr std::size_t kMaxTitleRead = 2 + 65535;
constexpr std::int64_t kChplUnits = 10'000'000;  // 100 ns
constexpr std::size_t kChplMaxEntries = 255;
constexpr std::uint64_t kMaxChapterTimescale = 0x7FFFFFFF;

std::vector<Box> Children(const ByteSource& source, const Box& box) {
  return ListBoxes(source, box.ContentOffset(), box.End(), true);
}

std::string Content(const ByteSource& source, const Box& box, const char* what) {
  return source.Read(box.ContentOffset(), box.ContentSize(), what);
}

// A full box's content with at least `need` bytes; its version byte first.
std::string FullBox(const ByteSource& source, const Box& box, std::size_t need) {
  std::string content = Content(source, box, box.type.c_str());
  if (content.size() < need) source.Fail("truncated '" + Printable(box.type) + "' box");
  return content;
}

struct Track {
  Box trak;
  std::uint32_t id = 0;
  std::string handler;
  std::uint32_t timescale = 0;
  std::vector<std::uint32_t> chapRefs;
  std::optional<Box> stbl;
};

Track ReadTrack(const ByteSource& source, const Box& trak) {
  Track track;
  track.trak = trak;
  for (const Box& child : Children(source, trak)) {
    if (child.type == "tkhd") {
      std::string c = FullBox(source, child, 24);
      track.id = c[0] == 1 ? Be32(c, 20) : Be32(c, 12);
    } else if (child.type == "tref") {
      for (const Box& ref : Children(source, child)) {
        if (ref.type != "chap") continue;
        std::string ids = Content(source, ref, "chap reference");
        for (std::size_t at = 0; at + 4 <= ids.size(); at += 4) track.chapRefs.push_back(Be32(ids, at));
      }
    } else if (child.type == "mdia") {
      for (const Box& m : Children(source, child)) {
        if (m.type == "mdhd") {
          std::string c = FullBox(source, m, 24);
          track.timescale = c[0] == 1 ? Be32(c, 20) : Be32(c, 12);
        } else if (m.type == "hdlr") {
          track.handler = FullBox(source, m, 12).substr(8, 4);
        } else if (m.type == "minf") {
          const std::vector<Box> boxes = Children(source, m);
          if (const Box* stbl = FindBox(boxes, "stbl")) track.stbl = *stbl;
        }
      }
    }
  }
  return track;
}

struct Movie {
  std::vector<Box> top;
  std::optional<Box> moov;
  std::vector<Box> moovChildren;
  std::vector<Track> tracks;
  std::uint32_t timescale = 0;     // mvhd
  std::uint64_t duration = 0;      // mvhd, in its time scale
  std::optional<Box> mvhd, udta;
};

Movie ReadMovie(const ByteSource& source) {
  Movie movie;
  movie.top = ListBoxes(source, 0, source.Size(), false);
  for (const Box& box : movie.top)
    if (box.type == "moov") {
      movie.moov = box;
      break;
    }
  if (!movie.moov) return movie;
  movie.moovChildren = Children(source, *movie.moov);
  for (const Box& child : movie.moovChildren) {
    if (child.type == "trak") {
      movie.tracks.push_back(ReadTrack(source, child));
    } else if (child.type == "mvhd" && !movie.mvhd) {
      movie.mvhd = child;
      std::string c = FullBox(source, child, 32);
      movie.timescale = c[0] == 1 ? Be32(c, 20) : Be32(c, 12);
      movie.duration = c[0] == 1 ? Be64(c, 24) : Be32(c, 16);
    } else if (child.type == "udta" && !movie.udta) {
      movie.udta = child;
    }
  }
  return movie;
}

// The tracks "chap" references name, in reference order, each once;
// references to a track the file does not have are passed over.
std::vector<const Track*> ChapterTracks(const Movie& movie) {
  std::vector<const Track*> found;
  for (const Track& track : movie.tracks)
    for (std::uint32_t id : track.chapRefs)
      for (const Track& target : movie.tracks)
        if (target.id == id && &target != &track &&
            std::find(found.begin(), found.end(), &target) == found.end())
          found.push_back(&target);
  return found;
}

struct Sample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  std::uint64_t time = 0;
  std::uint64_t duration = 0;
};

// A table box's entries: `count` at content byte 4, entries of `width`
// bytes from byte 8, checked against the box's size.
std::string TableEntries(const ByteSource& source, const Box& box, std::size_t width, std::uint64_t& count) {
  std::string c = FullBox(source, box, 8);
  count = Be32(c, 4);
  if (count > (c.size() - 8) / width) source.Fail("'" + Printable(box.type) + "' table longer than its box");
  return c;
}

// Every sample of a chapter track: where it is, how long it is, when it
// plays.
std::vector<Sample> ReadSamples(const ByteSource& source, const Box& stbl) {
  std::optional<Box> stts, stsz, stsc, stco;
  bool wide = false;
  for (const Box& box : Children(source, stbl)) {
    if (box.type == "stts") stts = box;
    else if (box.type == "stsz") stsz = box;
    else if (box.type == "stsc") stsc = box;
    else if (box.type == "stco" || box.type == "co64") {
      stco = box;
      wide = box.type == "co64";
    }
  }
  if (!stts || !stsz || !stsc || !stco) source.Fail("chapter track without a complete sample table");

  std::string sz = FullBox(source, *stsz, 12);
  const std::uint32_t fixedSize = Be32(sz, 4);
  const std::uint64_t count = Be32(sz, 8);
  CheckChapterCount(count, source);
  if (fixedSize == 0 && count > (sz.size() - 12) / 4) source.Fail("'stsz' table longer than its box");
  std::vector<Sample> samples(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].size = fixedSize ? fixedSize : Be32(sz, 12 + 4 * i);

  std::uint64_t entries = 0;
  std::string tt = TableEntries(source, *stts, 8, entries);
  std::size_t next = 0;
  std::uint64_t time = 0;
  for (std::uint64_t e = 0; e < entries && next < samples.size(); ++e) {
    const std::uint64_t n = Be32(tt, 8 + 8 * e), delta = Be32(tt, 12 + 8 * e);
    for (std::uint64_t k = 0; k < n && next < samples.size(); ++k) {
      samples[next].time = time;
      samples[next].duration = delta;
      time += delta;  // at most 10,000 times 2^32: no overflow
      ++next;
    }
  }
  if (next < samples.size()) source.Fail("chapter track: fewer sample times than samples");

  std::uint64_t chunks = 0, runs = 0;
  std::string co = TableEntries(source, *stco, wide ? 8 : 4, chunks);
  std::string sc = TableEntries(source, *stsc, 12, runs);
  next = 0;
  for (std::uint64_t r = 0; r < runs && next < samples.size(); ++r) {
    const std::uint64_t first = Be32(sc, 8 + 12 * r), perChunk = Be32(sc, 12 + 12 * r);
    const std::uint64_t last = r + 1 < runs ? Be32(sc, 8 + 12 * (r + 1)) : chunks + 1;
    if (first == 0 || last < first) source.Fail("chapter track: bad sample-to-chunk table");
    for (std::uint64_t chunk = first; chunk < last && chunk <= chunks && next < samples.size(); ++chunk) {
      std::uint64_t offset = wide ? Be64(co, 8 + 8 * (chunk - 1)) : Be32(co, 8 + 4 * (chunk - 1));
      for (std::uint64_t k = 0; k < perChunk && next < samples.size(); ++k) {
        samples[next].offset = offset;
        offset += samples[next].size;
        ++next;
      }
    }
  }
  if (next < samples.size()) source.Fail("chapter track: samples without a chunk");
  return samples;
}

std::string SampleTitle(const ByteSource& source, const Sample& sample, std::size_t index) {
  const std::string where = "chapter track sample " + std::to_string(index + 1);
  if (sample.size < 2) return {};
  std::string bytes = source.Read(sample.offset, std::min<std::uint64_t>(sample.size, kMaxTitleRead), "chapter sample");
  const std::size_t length = Be16(bytes);
  if (length > bytes.size() - 2) source.Fail(where + ": the title runs past the sample");
  std::string_view text = std::string_view(bytes).substr(2, length);
  if (text.size() >= 2 && std::uint8_t(text[0]) == 0xFE && std::uint8_t(text[1]) == 0xFF)
    return Utf16Title(text, false, source, where);
  return Utf8Title(text, source, where);
}

std::vector<NativeChapter> ReadTrackChapters(const ByteSource& source, const Track& track) {
  if (!track.stbl) source.Fail("chapter track without a sample table");
  if (track.timescale == 0) source.Fail("chapter track with time scale 0");
  std::vector<NativeChapter> chapters;
  std::vector<Sample> samples = ReadSamples(source, *track.stbl);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    chapters.push_back(NativeChapter{SecondsOf(static_cast<std::int64_t>(s.time), track.timescale),
                                     SecondsOf(static_cast<std::int64_t>(s.time + s.duration), track.timescale),
                                     SampleTitle(source, s, i)});
  }
  return chapters;
}

std::optional<Box> FindChpl(const ByteSource& source, const Movie& movie) {
  if (!movie.udta) return std::nullopt;
  const std::vector<Box> boxes = Children(source, *movie.udta);
  if (const Box* chpl = FindBox(boxes, "chpl")) return *chpl;
  return std::nullopt;
}

std::vector<NativeChapter> ReadChpl(const ByteSource& source, const Box& chpl, const Movie& movie) {
  std::string c = FullBox(source, chpl, 5);
  std::size_t pos = c[0] == 1 ? 8 : 4;  // version 1 has four more bytes
  if (c.size() < pos + 1) source.Fail("truncated 'chpl' box");
  const std::size_t count = std::uint8_t(c[pos++]);
  std::vector<NativeChapter> chapters;
  for (std::size_t i = 0; i < count; ++i) {
    if (c.size() - pos < 9) source.Fail("'chpl' box: chapter " + std::to_string(i + 1) + " is truncated");
    const std::uint64_t start = Be64(c, pos);
    const std::size_t length = std::uint8_t(c[pos + 8]);
    pos += 9;
    if (c.size() - pos < length) source.Fail("'chpl' box: chapter " + std::to_string(i + 1) + " is truncated");
    if (start > static_cast<std::uint64_t>(INT64_MAX)) source.Fail("'chpl' box: a start time beyond 2^63");
    NativeChapter chapter;
    chapter.start = SecondsOf(static_cast<std::int64_t>(start), kChplUnits);
    chapter.title = Utf8Title(std::string_view(c).substr(pos, length), source, "'chpl' chapter " + std::to_string(i + 1));
    pos += length;
    chapters.push_back(std::move(chapter));
  }
  // Each ends where the next starts; the last at the movie's end.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const NativeChapter& a, const NativeChapter& b) { return CompareTimes(a.start, b.start) < 0; });
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i + 1 < chapters.size()) {
      chapters[i].end = chapters[i + 1].start;
    } else {
      chapters[i].end = chapters[i].start;
      if (movie.timescale && movie.duration <= static_cast<std::uint64_t>(INT64_MAX)) {
        Rational end = SecondsOf(static_cast<std::int64_t>(movie.duration), movie.timescale);
        if (CompareTimes(end, chapters[i].start) > 0) chapters[i].end = end;
      }
    }
  }
  return chapters;
}

// --- writing ---

std::string U32(std::uint32_t v) { return PutBe32(v); }
std::string FullBoxBytes(std::string_view type, std::uint32_t versionFlags, std::string_view rest) {
  return MakeBox(type, U32(versionFlags) + std::string(rest));
}

// A box as stored, its size written out when it was 0 ("to the end").
std::string CopyBox(const ByteSource& source, const Box& box) {
  std::string bytes = source.Read(box.offset, box.size, "box");
  if (box.toEnd) {
    if (box.size > 0xFFFFFFFFu) source.Fail("box '" + Printable(box.type) + "' of size 0 is too large to be given its size");
    bytes.replace(0, 4, PutBe32(std::uint32_t(box.size)));
  }
  return bytes;
}

// The time scale of the chapter track: the smallest multiple of 1000 that
// every chapter time's denominator divides, when there is one up to 2^31-1.
std::int64_t ChapterTimescale(const std::vector<NativeChapter>& chapters) {
  std::int64_t scale = 1000;
  for (const auto& c : chapters)
    for (std::int64_t d : {c.start.denominator, c.end.denominator}) {
      const std::int64_t g = std::gcd(scale, d);
      if (d / g > static_cast<std::int64_t>(kMaxChapterTimescale) / scale) return 1000;
      scale = scale / g * d;
    }
  return scale;
}

std::int64_t Units(const Rational& t, std::int64_t scale, const ByteSource& source) {
  std::optional<std::int64_t> units = UnitsOf(t, scale);
  if (!units || *units < 0) source.Fail("a chapter time does not fit the chapter track");
  return *units;
}

// The QuickTime text sample description ffmpeg and QuickTime Player read:
// display flags, justification, background colour, default text box, font
// number 1, no style, foreground colour, no font name; then a font table
// ("ftab") naming font 1.
constexpr unsigned char kTextDescription[] = {
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x0D, 0x66, 0x74, 0x61, 0x62, 0x00, 0x01, 0x00, 0x01, 0x00};

// "encd" box after each title: the text is UTF-8.
const std::string& EncodingBox() {
  static const std::string box = MakeBox("encd", PutBe32(0x00000100));
  return box;
}

struct ChapterSamples {
  std::string data;                     // every sample, one after the other
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint32_t> durations; // in the chapter time scale
  std::uint64_t total = 0;              // the track's duration in that scale
};

ChapterSamples BuildSamples(const std::vector<NativeChapter>& chapters, std::int64_t scale, const ByteSource& source) {
  ChapterSamples out;
  auto add = [&](const std::string& title, std::int64_t duration) {
    if (title.size() > 0xFFFF) source.Fail("a chapter title is longer than 65,535 bytes");
    if (duration > 0xFFFFFFFFll) source.Fail("a chapter is too long for the chapter track's time scale");
    std::string sample = PutBe16(static_cast<std::uint16_t>(title.size())) + title + EncodingBox();
    out.sizes.push_back(static_cast<std::uint32_t>(sample.size()));
    out.durations.push_back(static_cast<std::uint32_t>(duration));
    out.data += sample;
    out.total += static_cast<std::uint64_t>(duration);
  };
  if (chapters.empty()) return out;
  const std::int64_t first = Units(chapters.front().start, scale, source);
  if (first > 0) add("", first);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const std::int64_t start = Units(chapters[i].start, scale, source);
    const std::int64_t end =
        i + 1 < chapters.size() ? Units(chapters[i + 1].start, scale, source) : Units(chapters[i].end, scale, source);
    add(chapters[i].title, end - start);
  }
  return out;
}

std::string RunLengthTimes(const std::vector<std::uint32_t>& durations) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t d : durations) {
    if (!runs.empty() && runs.back().second == d) ++runs.back().first;
    else runs.push_back({1, d});
  }
  std::string body = U32(static_cast<std::uint32_t>(runs.size()));
  for (auto [n, d] : runs) body += U32(n) + U32(d);
  return FullBoxBytes("stts", 0, body);
}

std::string ChapterTrak(const ChapterSamples& samples, std::uint32_t id, std::int64_t scale, std::uint32_t movieScale,
                        std::uint64_t dataOffset, bool quickTime, const ByteSource& source) {
  std::uint64_t movieDuration = 0;
  if (movieScale) {
    std::optional<std::int64_t> d = UnitsOf(SecondsOf(static_cast<std::int64_t>(samples.total), scale), movieScale);
    if (!d) source.Fail("the chapter track is too long for the movie's time scale");
    movieDuration = static_cast<std::uint64_t>(*d);
  }
  const bool longTrack = movieDuration > 0xFFFFFFFFu || samples.total > 0xFFFFFFFFu;
  // tkhd: in the movie, not enabled (players do not show it as a track).
  std::string tkhd = longTrack ? PutBe64(0) + PutBe64(0) + U32(id) + U32(0) + PutBe64(movieDuration)
                               : U32(0) + U32(0) + U32(id) + U32(0) + U32(static_cast<std::uint32_t>(movieDuration));
  tkhd += std::string(8, '\0') + std::string(8, '\0');  // reserved; layer, group, volume, reserved
  for (std::uint32_t m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) tkhd += U32(m);
  tkhd += U32(0) + U32(0);  // width, height
  std::string trak = FullBoxBytes("tkhd", (longTrack ? 0x01000000u : 0u) | 0x000002u, tkhd);

  const std::string language = PutBe16(0x55C4);  // "und"
  std::string mdhd = longTrack ? FullBoxBytes("mdhd", 0x01000000u,
                                              PutBe64(0) + PutBe64(0) + U32(static_cast<std::uint32_t>(scale)) +
                                                  PutBe64(samples.total) + language + PutBe16(0))
                               : FullBoxBytes("mdhd", 0,
                                              U32(0) + U32(0) + U32(static_cast<std::uint32_t>(scale)) +
                                                  U32(static_cast<std::uint32_t>(samples.total)) + language + PutBe16(0));
  const std::string handlerName = "SubtitleHandler";
  std::string hdlr = FullBoxBytes("hdlr", 0,
                                  (quickTime ? std::string("mhlr") : U32(0)) + "text" + std::string(12, '\0') +
                                      (quickTime ? std::string(1, char(handlerName.size())) + handlerName
                                                 : handlerName + std::string(1, '\0')));
  std::string gmhd = MakeBox("gmhd", FullBoxBytes("gmin", 0, PutBe16(0x40) + PutBe16(0x8000) + PutBe16(0x8000) +
                                                                 PutBe16(0x8000) + PutBe16(0) + PutBe16(0)) +
                                         MakeBox("text", [] {
                                           std::string m;
                                           for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u,
                                                                   0x40000000u})
                                             m += PutBe32(v);
                                           return m;
                                         }()));
  std::string dinf = MakeBox("dinf", FullBoxBytes("dref", 0, U32(1) + FullBoxBytes("url ", 1, "")));
  std::string entry = MakeBox("text", std::string(6, '\0') + PutBe16(1) +
                                          std::string(reinterpret_cast<const char*>(kTextDescription),
                                                      sizeof kTextDescription));
  std::string stsd = FullBoxBytes("stsd", 0, U32(1) + entry);
  const std::uint32_t n = static_cast<std::uint32_t>(samples.sizes.size());
  std::string stsz = U32(0) + U32(n);
  for (std::uint32_t s : samples.sizes) stsz += U32(s);
  std::string stsc = n ? U32(1) + U32(1) + U32(n) + U32(1) : U32(0);
  std::string chunkOffsets = dataOffset > 0xFFFFFFFFu ? FullBoxBytes("co64", 0, U32(n ? 1 : 0) + (n ? PutBe64(dataOffset) : ""))
                                                      : FullBoxBytes("stco", 0, U32(n ? 1 : 0) + (n ? U32(static_cast<std::uint32_t>(dataOffset)) : ""));
  std::string stbl = MakeBox("stbl", stsd + RunLengthTimes(samples.durations) + FullBoxBytes("stsc", 0, stsc) +
                                         FullBoxBytes("stsz", 0, stsz) + chunkOffsets);
  std::string minf = MakeBox("minf", gmhd + dinf + stbl);
  trak += MakeBox("mdia", mdhd + hdlr + minf);
  return MakeBox("trak", trak);
}

// chpl, when the list fits one (at most 255 chapters, titles of at most 255
// bytes); empty otherwise.
std::string ChplBox(const std::vector<NativeChapter>& chapters, const ByteSource& source) {
  if (chapters.empty() || chapters.size() > kChplMaxEntries) return {};
  std::string body = U32(0) + std::string(1, char(chapters.size()));
  for (const auto& c : chapters) {
    if (c.title.size() > 255) return {};
    body += PutBe64(static_cast<std::uint64_t>(Units(c.start, kChplUnits, source))) +
            std::string(1, char(c.title.size())) + c.title;
  }
  return FullBoxBytes("chpl", 0x01000000u, body);
}

// A track's tref without its chap references, plus one naming `chapterId`
// when given; empty when nothing is left.
std::string NewTref(const ByteSource& source, const std::optional<Box>& tref, std::optional<std::uint32_t> chapterId) {
  std::string content;
  if (tref)
    for (const Box& ref : Children(source, *tref))
      if (ref.type != "chap") content += CopyBox(source, ref);
  if (chapterId) content += MakeBox("chap", U32(*chapterId));
  return content.empty() ? std::string() : MakeBox("tref", content);
}

// The trak with its tref replaced in place, or added before mdia.
std::string NewTrak(const ByteSource& source, const Track& track, std::optional<std::uint32_t> chapterId) {
  std::vector<Box> children = Children(source, track.trak);
  std::optional<Box> tref;
  for (const Box& c : children)
    if (c.type == "tref" && !tref) tref = c;
  const std::string newTref = NewTref(source, tref, chapterId);
  std::string content;
  bool placed = false;
  for (const Box& c : children) {
    if (tref && c.offset == tref->offset) {
      content += newTref;
      placed = true;
      continue;
    }
    if (!tref && !placed && c.type == "mdia") {
      content += newTref;
      placed = true;
    }
    content += CopyBox(source, c);
  }
  if (!placed) content += newTref;
  // Bytes after the last child (fewer than 8) are kept.
  const std::uint64_t childrenEnd = children.empty() ? track.trak.ContentOffset() : children.back().End();
  content += source.Read(childrenEnd, track.trak.End() - childrenEnd, "trak");
  return MakeBox("trak", content);
}

std::string NewUdta(const ByteSource& source, const Box& udta, const std::string& chpl) {
  std::vector<Box> children = Children(source, udta);
  std::string content;
  for (const Box& c : children)
    if (c.type != "chpl") content += CopyBox(source, c);
  content += chpl;
  const std::uint64_t childrenEnd = children.empty() ? udta.ContentOffset() : children.back().End();
  content += source.Read(childrenEnd, udta.End() - childrenEnd, "udta");  // QuickTime's closing zero
  return MakeBox("udta", content);
}

// Whether `box` (a top-level mdat right before moov) holds only the samples
// of the old chapter tracks, as this writer leaves it.
bool IsOldChapterData(const ByteSource& source, const Box& box, const Movie& movie,
                      const std::vector<const Track*>& chapterTracks) {
  if (box.type != "mdat" || chapterTracks.empty()) return false;
  for (const Track* track : chapterTracks) {
    if (!track->stbl) return false;
    for (const Sample& s : ReadSamples(source, *track->stbl))
      if (s.offset < box.ContentOffset() || s.offset + s.size > box.End()) return false;
  }
  for (const Track& track : movie.tracks) {
    if (std::find(chapterTracks.begin(), chapterTracks.end(), &track) != chapterTracks.end() || !track.stbl) continue;
    for (const Box& table : Children(source, *track.stbl)) {
      const bool wide = table.type == "co64";
      if (table.type != "stco" && !wide) continue;
      std::uint64_t count = 0;
      std::string c = TableEntries(source, table, wide ? 8 : 4, count);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t offset = wide ? Be64(c, 8 + 8 * i) : Be32(c, 8 + 4 * i);
        if (offset >= box.offset && offset < box.End()) return false;
      }
    }
  }
  return true;
}

}  // namespace

NativeChapterRead ReadIsoChapters(const ByteSource& source) {
  NativeChapterRead read;
  Movie movie = ReadMovie(source);
  if (!movie.moov) return read;
  std::vector<const Track*> tracks = ChapterTracks(movie);
  if (!tracks.empty()) {
    read.chapters = ReadTrackChapters(source, *tracks.front());
    read.placement = ChapterPlacement::kChapterTrack;
  } else if (std::optional<Box> chpl = FindChpl(source, movie)) {
    read.chapters = ReadChpl(source, *chpl, movie);
    read.placement = ChapterPlacement::kChpl;
  }
  NormaliseRead(read.chapters);
  return read;
}

OutputPlan WriteIsoChapters(const ByteSource& source, const std::vector<NativeChapter>& chapters,
                            const WriteOptions& options) {
  Movie movie = ReadMovie(source);
  if (!movie.moov) source.Fail("no moov box to hold the chapters");
  for (const Box& box : movie.top)
    if (box.type == "moof") source.Fail("fragmented file: writing chapters is not supported");
  const bool quickTime = DetectFormat(source.ReadUpTo(0, 512)) == MediaFormat::kQuickTime;
  const Box& moov = *movie.moov;

  const std::vector<const Track*> oldChapterTracks = ChapterTracks(movie);
  auto isOldChapterTrack = [&](const Track& t) {
    return std::find(oldChapterTracks.begin(), oldChapterTracks.end(), &t) != oldChapterTracks.end();
  };

  // The region rewritten: [the old chapter data box,] moov[, a free box after it].
  auto at = std::find_if(movie.top.begin(), movie.top.end(), [&](const Box& b) { return b.offset == moov.offset; });
  std::uint64_t regionStart = moov.offset, regionEnd = moov.End();
  if (at != movie.top.begin() && IsOldChapterData(source, *(at - 1), movie, oldChapterTracks))
    regionStart = (at - 1)->offset;
  if (at + 1 != movie.top.end() && ((at + 1)->type == "free" || (at + 1)->type == "skip") && !(at + 1)->toEnd)
    regionEnd = (at + 1)->End();
  const bool mediaFollows = std::any_of(movie.top.begin(), movie.top.end(),
                                        [&](const Box& b) { return IsMediaBox(b) && b.offset >= regionEnd; });

  // The new chapter track's ID: an old chapter track's, else the next free one.
  std::uint32_t maxId = 0;
  for (const Track& t : movie.tracks)
    if (!isOldChapterTrack(t)) maxId = std::max(maxId, t.id);
  std::uint32_t chapterId = 0;
  for (const Track* t : oldChapterTracks)
    if (t->id > maxId && (chapterId == 0 || t->id < chapterId)) chapterId = t->id;
  if (chapterId == 0) {
    if (maxId == 0xFFFFFFFFu) source.Fail("no track ID left for a chapter track");
    chapterId = maxId + 1;
  }
  bool anyMedia = std::any_of(movie.tracks.begin(), movie.tracks.end(), [&](const Track& t) {
    return !isOldChapterTrack(t) && (t.handler == "vide" || t.handler == "soun");
  });
  const Track* firstKept = nullptr;
  for (const Track& t : movie.tracks)
    if (!isOldChapterTrack(t) && !firstKept) firstKept = &t;
  if (!chapters.empty() && !firstKept) source.Fail("no track to refer to the chapter track");

  const std::int64_t scale = ChapterTimescale(chapters);
  const ChapterSamples samples = BuildSamples(chapters, scale, source);
  const std::string chpl = ChplBox(chapters, source);
  const std::uint64_t dataOffset = regionStart + 8;

  // moov's children in order, the chapter trak going after the last track.
  std::string before, after;
  bool pastTracks = false;
  std::size_t lastTrak = 0;
  for (std::size_t i = 0; i < movie.moovChildren.size(); ++i)
    if (movie.moovChildren[i].type == "trak") lastTrak = i;
  bool udtaDone = false;
  for (std::size_t i = 0, t = 0; i < movie.moovChildren.size(); ++i) {
    const Box& child = movie.moovChildren[i];
    std::string bytes;
    if (child.type == "trak") {
      const Track& track = movie.tracks[t++];
      if (!isOldChapterTrack(track)) {
        const bool refers = !chapters.empty() &&
                            ((anyMedia && (track.handler == "vide" || track.handler == "soun")) ||
                             (!anyMedia && &track == firstKept));
        bytes = (refers || !track.chapRefs.empty()) ? NewTrak(source, track, refers ? std::optional(chapterId) : std::nullopt)
                                                    : CopyBox(source, child);
      }
    } else if (child.type == "mvhd" && movie.mvhd && child.offset == movie.mvhd->offset) {
      bytes = CopyBox(source, child);
      // next_track_ID ends the box (version 0: 100 bytes of content, 1: 112).
      const std::size_t headerSize = static_cast<std::size_t>(child.headerSize);
      const std::size_t full = bytes[headerSize] == 1 ? 112 : 100;
      const std::size_t next = bytes.size() - 4;
      if (!chapters.empty() && bytes.size() >= headerSize + full && Be32(bytes, next) <= chapterId)
        bytes.replace(next, 4, U32(chapterId + 1));
    } else if (child.type == "udta" && movie.udta && child.offset == movie.udta->offset) {
      bytes = NewUdta(source, child, chpl);
      udtaDone = true;
    } else {
      bytes = CopyBox(source, child);
    }
    (pastTracks ? after : before) += bytes;
    if (i == lastTrak) pastTracks = true;
  }
  if (!udtaDone && !chpl.empty()) after += MakeBox("udta", chpl);
  const std::uint64_t childrenEnd = movie.moovChildren.empty() ? moov.ContentOffset() : movie.moovChildren.back().End();
  after += source.Read(childrenEnd, moov.End() - childrenEnd, "moov");

  std::string trak = chapters.empty() ? std::string()
                                      : ChapterTrak(samples, chapterId, scale, movie.timescale, dataOffset, quickTime, source);
  const std::uint64_t moovSize = BoxHeader("moov", before.size() + trak.size() + after.size()).size() + before.size() +
                                 trak.size() + after.size();

  // The chapter data box: its samples, then zeros up to the old region's
  // size when the new one is smaller (the rest of the file stays put), or
  // padding for later edits when it grows. Without chapters, a free box
  // fills what the old region leaves.
  const std::uint64_t oldLength = regionEnd - regionStart;
  std::string data;
  if (!chapters.empty()) {
    const std::uint64_t needed = 8 + samples.data.size() + moovSize;
    const std::uint64_t pad = needed <= oldLength ? oldLength - needed : options.padding;
    if (pad > 0xFFFFFFFFu - 8 - samples.data.size()) source.Fail("chapter data box too large");
    data = MakeBox("mdat", samples.data + std::string(static_cast<std::size_t>(pad), '\0'));
  } else if (moovSize < oldLength) {
    const std::uint64_t gap = oldLength - moovSize;  // below 8: the file grows by 8
    if (gap > 0xFFFFFFFFu) source.Fail("free box too large");
    data = MakeBox("free", std::string(static_cast<std::size_t>(gap >= 8 ? gap - 8 : gap), '\0'));
  }
  const std::uint64_t newLength = data.size() + moovSize;

  std::string newMoov;
  if (mediaFollows && newLength > oldLength) {
    // Media behind moov moves: its chunk offsets move with it (the new
    // chapter track's own offset points before the region's end).
    std::string shifted = MakeBox("moov", before + after);
    ShiftChunkOffsets(shifted, regionEnd, newLength - oldLength, source);
    const std::size_t header = Be32(shifted) == 1 ? 16 : 8;
    newMoov = MakeBox("moov", shifted.substr(header, before.size()) + trak + shifted.substr(header + before.size()));
  } else {
    newMoov = MakeBox("moov", before + trak + after);
  }

  // Chapter data boxes an earlier write left elsewhere (another writer
  // having put a box between them and moov) become free boxes of the same
  // size: nothing points into them any more.
  std::vector<std::uint64_t> blanked;
  for (const Box& box : movie.top)
    if (box.offset != regionStart && box.type == "mdat" && IsOldChapterData(source, box, movie, oldChapterTracks))
      blanked.push_back(box.offset + 4);
  OutputPlan plan;
  std::uint64_t pos = 0;
  auto copyTo = [&](std::uint64_t end) {
    for (; !blanked.empty() && blanked.front() < end; blanked.erase(blanked.begin())) {
      plan.Copy(pos, blanked.front() - pos);
      plan.Insert("free");
      pos = blanked.front() + 4;
    }
    plan.Copy(pos, end - pos);
    pos = end;
  };
  copyTo(regionStart);
  plan.Insert(data);
  plan.Insert(newMoov);
  pos = regionEnd;
  copyTo(source.Size());
  return plan;
}

}  // namespace qelmedia::detail
