// Matroska and WebM chapters (read only): Segment / Chapters / EditionEntry /
// ChapterAtom, each atom with ChapterTimeStart and ChapterTimeEnd in
// nanoseconds and its title in the first ChapterDisplay / ChapString.
//
// The edition read is the first with EditionFlagDefault set, else the first.
// Only the edition's own atoms are chapters (nested atoms are sub-chapters of
// theirs and are not listed). An atom without an end ends where the next
// starts, the last at the segment's Duration, else at its start.
//
// Chapters are found through the SeekHead when it lists them, else by
// walking the segment's top-level elements (one header read each), which
// stops at an element of unknown size (a live cluster).

#include <cmath>

#include "ChapterFormats.h"
#include "Ebml.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint32_t kSegment = 0x18538067, kInfo = 0x1549A966, kTimecodeScale = 0x2AD7B1, kDuration = 0x4489,
                        kChapters = 0x1043A770, kEditionEntry = 0x45B9, kEditionFlagDefault = 0x45DB,
                        kChapterAtom = 0xB6, kChapterTimeStart = 0x91, kChapterTimeEnd = 0x92, kChapterDisplay = 0x80,
                        kChapString = 0x85;
constexpr std::int64_t kNanoseconds = 1'000'000'000;
constexpr std::uint64_t kMaxTitleBytes = 65536;

Rational Nanoseconds(std::uint64_t ns, const ByteSource& source) {
  if (ns > static_cast<std::uint64_t>(INT64_MAX)) source.Fail("Matroska chapter time beyond 2^63 ns");
  return SecondsOf(static_cast<std::int64_t>(ns), kNanoseconds);
}

struct Segment {
  std::optional<EbmlElement> info, chapters;
};

// Info and Chapters of the segment: from the SeekHead, else from the walk.
Segment FindElements(const ByteSource& source, const EbmlElement& segment) {
  const auto found = FindSegmentElements(source, segment, {kInfo, kChapters});
  return {found[0], found[1]};
}

std::optional<Rational> SegmentDuration(const ByteSource& source, const std::optional<EbmlElement>& info) {
  if (!info) return std::nullopt;
  std::uint64_t scale = 1'000'000;
  std::optional<double> duration;
  for (const EbmlElement& e : ListEbmlChildren(source, info->dataOffset, info->End())) {
    if (e.id == kTimecodeScale) scale = EbmlUnsigned(source, e);
    if (e.id == kDuration) duration = EbmlFloat(source, e);
  }
  if (!duration || !std::isfinite(*duration) || *duration <= 0) return std::nullopt;
  const double ns = std::round(*duration * static_cast<double>(scale));
  if (!(ns < 9.2e18)) return std::nullopt;
  return SecondsOf(static_cast<std::int64_t>(ns), kNanoseconds);
}

}  // namespace

bool LooksLikeMatroska(std::string_view head) { return head.size() >= 4 && Be32(head) == kEbmlHeaderId; }

NativeChapterRead ReadMatroskaChapters(const ByteSource& source) {
  NativeChapterRead read;
  std::vector<EbmlElement> top = ListEbmlChildren(source, 0, source.Size(), 16);
  auto segment = std::find_if(top.begin(), top.end(), [](const EbmlElement& e) { return e.id == kSegment; });
  if (segment == top.end()) return read;
  Segment found = FindElements(source, *segment);
  if (!found.chapters) return read;

  std::vector<EbmlElement> editions;
  std::optional<EbmlElement> chosen;
  for (const EbmlElement& e : ListEbmlChildren(source, found.chapters->dataOffset, found.chapters->End())) {
    if (e.id != kEditionEntry) continue;
    if (!chosen) chosen = e;
    bool isDefault = false;
    for (const EbmlElement& f : ListEbmlChildren(source, e.dataOffset, e.End()))
      if (f.id == kEditionFlagDefault) isDefault = EbmlUnsigned(source, f) != 0;
    if (isDefault) {
      chosen = e;
      break;
    }
  }
  if (!chosen) return read;

  struct Atom {
    NativeChapter chapter;
    bool hasEnd = false;
  };
  std::vector<Atom> atoms;
  for (const EbmlElement& atom : ListEbmlChildren(source, chosen->dataOffset, chosen->End())) {
    if (atom.id != kChapterAtom) continue;
    CheckChapterCount(atoms.size() + 1, source);
    Atom a;
    bool titled = false;
    for (const EbmlElement& f : ListEbmlChildren(source, atom.dataOffset, atom.End())) {
      if (f.id == kChapterTimeStart) a.chapter.start = Nanoseconds(EbmlUnsigned(source, f), source);
      if (f.id == kChapterTimeEnd) {
        a.chapter.end = Nanoseconds(EbmlUnsigned(source, f), source);
        a.hasEnd = true;
      }
      if (f.id == kChapterDisplay && !titled)
        for (const EbmlElement& d : ListEbmlChildren(source, f.dataOffset, f.End()))
          if (d.id == kChapString) {
            a.chapter.title = Utf8Title(EbmlBytes(source, d, kMaxTitleBytes), source,
                                        "Matroska chapter " + std::to_string(atoms.size() + 1));
            titled = true;
            break;
          }
    }
    atoms.push_back(std::move(a));
  }
  std::stable_sort(atoms.begin(), atoms.end(),
                   [](const Atom& x, const Atom& y) { return CompareTimes(x.chapter.start, y.chapter.start) < 0; });
  const std::optional<Rational> duration = SegmentDuration(source, found.info);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (!atoms[i].hasEnd) {
      if (i + 1 < atoms.size()) atoms[i].chapter.end = atoms[i + 1].chapter.start;
      else if (duration && CompareTimes(*duration, atoms[i].chapter.start) > 0) atoms[i].chapter.end = *duration;
      else atoms[i].chapter.end = atoms[i].chapter.start;
    }
    read.chapters.push_back(std::move(atoms[i].chapter));
  }
  NormaliseRead(read.chapters);
  read.placement = read.chapters.empty() ? ChapterPlacement::kNone : ChapterPlacement::kMatroska;
  return read;
}

}  // namespace qelmedia::detail
