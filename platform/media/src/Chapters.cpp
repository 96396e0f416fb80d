// The chapter calls: which reader a file goes to, the checks every list
// passes before it is written, the times and title texts the readers and
// writers share, and plans over plans.

#include "qelmedia/Chapters.h"

#include <algorithm>
#include <numeric>

#include <utf8.h>

#include "ByteSource.h"
#include "ChapterFormats.h"

namespace qelmedia {
namespace {

constexpr std::size_t kHeadBytes = 512;
// Holds the product of two 64-bit values without overflow, which the time arithmetic below depends
// on.
__extension__ typedef __int128 Wide;

NativeChapterRead ReadFrom(const detail::ByteSource& source) {
  const std::string head = source.ReadUpTo(0, kHeadBytes);
  const MediaFormat format = DetectFormat(head);
  NativeChapterRead read;
  switch (format) {
    case MediaFormat::kMp3: read = detail::ReadId3Chapters(source); break;
    case MediaFormat::kIsoMedia:
    case MediaFormat::kQuickTime: read = detail::ReadIsoChapters(source); break;
    default:
      // Returns before the two assignments below, so the format and placement set by the Matroska
      // reader stand. A file that no reader takes ends up with an empty list.
      if (detail::LooksLikeMatroska(head)) return detail::ReadMatroskaChapters(source);
      break;
  }
  read.format = format;
  // An empty list reports no placement, whatever the reader had set.
  if (read.chapters.empty()) read.placement = ChapterPlacement::kNone;
  return read;
}

std::string Position(std::size_t index) { return "chapter " + std::to_string(index + 1); }

}  // namespace

const char* ChapterPlacementName(ChapterPlacement placement) {
  switch (placement) {
    case ChapterPlacement::kNone: return "none";
    case ChapterPlacement::kId3: return "id3";
    case ChapterPlacement::kChapterTrack: return "chapter-track";
    case ChapterPlacement::kChpl: return "chpl";
    case ChapterPlacement::kMatroska: return "matroska";
  }
  return "none";
}

NativeChapterRead ReadNativeChapters(const std::string& path) {
  detail::FileSource source(path);
  return ReadFrom(source);
}

NativeChapterRead ReadNativeChaptersFromBytes(std::string_view bytes, const std::string& name) {
  detail::MemorySource source(bytes, name);
  return ReadFrom(source);
}

bool CanWriteChapters(MediaFormat format) {
  return format == MediaFormat::kMp3 || format == MediaFormat::kIsoMedia || format == MediaFormat::kQuickTime;
}

// Returns the text of the first fault, or an empty string when the list can be written. The order
// of the checks matters: CompareTimes needs positive denominators, so those are tested before any
// times are compared.
std::string FindChapterListFault(const std::vector<NativeChapter>& chapters) {
  if (chapters.size() > kMaxNativeChapters)
    return std::to_string(chapters.size()) + " chapters: at most " + std::to_string(kMaxNativeChapters) +
           " can be written";
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const NativeChapter& c = chapters[i];
    if (c.start.denominator <= 0 || c.end.denominator <= 0) return Position(i) + ": a time has no positive denominator";
    if (c.start.numerator < 0) return Position(i) + ": starts before the media";
    if (detail::CompareTimes(c.end, c.start) < 0) return Position(i) + ": ends before it starts";
    // Touching chapters pass: after one that ends at 10 s, a start at 10 s is accepted and a start
    // at 9 s is refused. The previous chapter's denominators were checked on the previous pass.
    if (i > 0 && detail::CompareTimes(c.start, chapters[i - 1].end) < 0)
      return Position(i) + ": starts before " + Position(i - 1) + " ends (chapters must be in order and not overlap)";
    if (c.title.find('\0') != std::string::npos) return Position(i) + ": the title holds a NUL";
    if (!utf8::is_valid(c.title.begin(), c.title.end())) return Position(i) + ": the title is not valid UTF-8";
  }
  return {};
}

namespace detail {

// --- times ---

Rational SecondsOf(std::int64_t count, std::int64_t unitsPerSecond) {
  // 1500 units at 1000 per second have the divisor 500 and give 3/2; a count of 0 gives 0/1. The
  // divisor is never negative, so the sign stays in the numerator.
  std::int64_t g = std::gcd(count, unitsPerSecond);
  if (g == 0) g = 1;
  return Rational{count / g, unitsPerSecond / g};
}

std::optional<std::int64_t> UnitsOf(const Rational& seconds, std::int64_t unitsPerSecond) {
  if (seconds.denominator <= 0) return std::nullopt;
  const Wide product = static_cast<Wide>(seconds.numerator) * unitsPerSecond;
  const Wide den = seconds.denominator;
  // Division truncates toward zero and the remainder takes the product's sign, so its magnitude
  // decides the rounding. For 5/2 units, q is 2 and r is 1, which rounds to 3; for -5/2 they are
  // -2 and -1, which round to -3.
  Wide q = product / den, r = product % den;
  if (2 * (r < 0 ? -r : r) >= den) q += product < 0 ? -1 : 1;
  // The range is tested while the value is still 128 bits wide, since narrowing first would hide
  // an overflow.
  if (q > INT64_MAX || q < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(q);
}

int CompareTimes(const Rational& a, const Rational& b) {
  // Cross-multiplying compares exactly, without rounding: 1/3 against 333/1000 becomes 1000
  // against 999, so the first is later. A negative denominator would reverse the result.
  const Wide left = static_cast<Wide>(a.numerator) * b.denominator;
  const Wide right = static_cast<Wide>(b.numerator) * a.denominator;
  return left < right ? -1 : left > right ? 1 : 0;
}

void NormaliseRead(std::vector<NativeChapter>& chapters) {
  for (auto& c : chapters)
    if (CompareTimes(c.end, c.start) < 0) c.end = c.start;
  // Chapters with equal starts keep the order they were read in. Overlaps are left alone, so a
  // list normalised here can still be refused by FindChapterListFault.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const NativeChapter& a, const NativeChapter& b) { return CompareTimes(a.start, b.start) < 0; });
}

void CheckChapterCount(std::size_t count, const ByteSource& source) {
  if (count > kMaxNativeChapters)
    source.Fail("more than " + std::to_string(kMaxNativeChapters) + " chapters (" + std::to_string(count) + ")");
}

// --- titles ---

std::string Utf8Title(std::string_view bytes, const ByteSource& source, const std::string& where) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (bytes.find('\0') != std::string_view::npos) source.Fail(where + ": the title holds a NUL");
  if (!utf8::is_valid(bytes.begin(), bytes.end())) source.Fail(where + ": the title is not valid UTF-8");
  return std::string(bytes);
}

std::string Latin1Title(std::string_view bytes, const ByteSource& source, const std::string& where) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (bytes.find('\0') != std::string_view::npos) source.Fail(where + ": the title holds a NUL");
  std::string out;
  // Latin-1 byte values are the code points themselves. Going through unsigned char keeps bytes
  // above 0x7F from turning negative where char is signed: 0xE9 becomes U+00E9, written as C3 A9.
  for (char c : bytes) utf8::append(static_cast<char32_t>(static_cast<unsigned char>(c)), std::back_inserter(out));
  return out;
}

std::string Utf16Title(std::string_view bytes, bool littleEndian, const ByteSource& source, const std::string& where) {
  // A byte order mark overrides the caller's littleEndian and is removed, so it does not become
  // part of the title.
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      littleEndian = true;
      bytes.remove_prefix(2);
    } else if (b0 == 0xFE && b1 == 0xFF) {
      littleEndian = false;
      bytes.remove_prefix(2);
    }
  }
  if (bytes.size() % 2) source.Fail(where + ": the UTF-16 title has an odd number of bytes");
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Each pair is assembled by hand, independent of the machine's byte order: 41 00 in
  // little-endian and 00 41 in big-endian both give U+0041. Trailing zeros are dropped afterwards
  // as whole units, because the zero byte in 41 00 belongs to the letter.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i + (littleEndian ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (littleEndian ? 1 : 0)]);
    units.push_back(static_cast<char16_t>((hi << 8) | lo));
  }
  while (!units.empty() && units.back() == 0) units.pop_back();
  if (units.find(char16_t(0)) != std::u16string::npos) source.Fail(where + ": the title holds a NUL");
  std::string out;
  // The checked conversion throws on a surrogate without its partner; catching it here reports the
  // failure with the source's name and the chapter's position.
  try {
    utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  } catch (const utf8::exception&) {
    source.Fail(where + ": the UTF-16 title holds an unpaired surrogate");
  }
  return out;
}

// Expects valid UTF-8, since the conversion throws otherwise. Characters above U+FFFF take two
// units: U+1F600 becomes FF FE 3D D8 00 DE, mark included. No terminator is added.
std::string Utf16WithBom(std::string_view utf8Text) {
  std::u16string units;
  utf8::utf8to16(utf8Text.begin(), utf8Text.end(), std::back_inserter(units));
  std::string out = "\xFF\xFE";
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// --- writing with chapters ---

OutputPlan PlanWriteWithChapters(const ByteSource& source, MediaFormat format, const WriteOptions& options,
                                 const std::function<OutputPlan(const ByteSource&)>& xmpWrite) {
  if (!CanWriteChapters(format))
    source.Fail(std::string("cannot write chapters into a file of this format (") + FormatName(format) + ")");
  // The options must already hold a chapter list, as it is dereferenced without a test. Fail does
  // not return, so no plan is started for a list with a fault.
  if (std::string fault = FindChapterListFault(*options.chapters); !fault.empty())
    source.Fail("cannot write the chapters: " + fault);
  if (format == MediaFormat::kMp3) return xmpWrite(source);
  OutputPlan chaptered = WriteIsoChapters(source, *options.chapters, options);
  // The intermediate source refers to the chaptered plan and the original source instead of owning
  // them, so both must stay alive while xmpWrite reads. The plan xmpWrite returns counts offsets
  // in the rewritten file; ComposePlans converts them to offsets in the original.
  PlanSource intermediate(chaptered, source);
  return ComposePlans(xmpWrite(intermediate), chaptered);
}

// --- plans over plans ---

PlanSource::PlanSource(const OutputPlan& plan, const ByteSource& base)
    : ByteSource(base.Name()), m_plan(plan), m_base(base) {
  // Running totals give each piece's start: lengths 100, 20 and 50 give starts 0, 100 and 120 and
  // a size of 170. They are computed once, so the plan must not change afterwards.
  for (const auto& piece : plan.Pieces()) {
    m_starts.push_back(m_size);
    m_size += piece.length;
  }
}

void PlanSource::ReadRaw(std::uint64_t offset, char* out, std::size_t length) const {
  const auto& pieces = m_plan.Pieces();
  // Finds the last piece that starts at or before the offset. With starts 0, 100 and 120, offset
  // 110 gives index 1, and the read begins 10 bytes into that piece. Where an empty piece shares
  // its start with the next one, the later is chosen.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin());
  i = i == 0 ? 0 : i - 1;
  // Pieces after the first are read from their beginning. The loop has no bound on the index and
  // relies on the range check made before ReadRaw is called.
  while (length > 0) {
    const auto& piece = pieces[i];
    const std::uint64_t within = offset - m_starts[i];
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, piece.length - within));
    if (piece.copied) {
      const std::string bytes = m_base.Read(piece.offset + within, take, "media data");
      std::copy(bytes.begin(), bytes.end(), out);
    } else {
      std::copy_n(piece.bytes.data() + within, take, out);
    }
    out += take;
    offset += take;
    length -= take;
    ++i;
  }
}

// Bytes the outer plan inserts pass straight through, while each range it copies is split along
// the inner plan's pieces. If the inner plan copies 100 bytes from offset 0 and then inserts 20,
// an outer copy of 30 bytes at 90 becomes a copy of 10 bytes at 90 and an insert of those 20.
OutputPlan ComposePlans(const OutputPlan& outer, const OutputPlan& inner) {
  std::vector<std::uint64_t> starts;
  std::uint64_t size = 0;
  for (const auto& piece : inner.Pieces()) {
    starts.push_back(size);
    size += piece.length;
  }
  OutputPlan composed;
  for (const auto& piece : outer.Pieces()) {
    if (!piece.copied) {
      composed.Insert(piece.bytes);
      continue;
    }
    std::uint64_t offset = piece.offset, length = piece.length;
    std::size_t i = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    i = i == 0 ? 0 : i - 1;
    // The outer range must lie within the inner plan's output, because only the remaining length
    // ends this walk.
    while (length > 0) {
      const auto& from = inner.Pieces()[i];
      const std::uint64_t within = offset - starts[i];
      const std::uint64_t take = std::min(length, from.length - within);
      if (from.copied)
        composed.Copy(from.offset + within, take);
      else
        composed.Insert(from.bytes.substr(static_cast<std::size_t>(within), static_cast<std::size_t>(take)));
      offset += take;
      length -= take;
      ++i;
    }
  }
  return composed;
}

}  // namespace detail
}  // namespace qelmedia
