#ifndef QELMEDIA_SRC_CHAPTERFORMATS_H
#define QELMEDIA_SRC_CHAPTERFORMATS_H

// The readers and writers of containers' own chapters, and what they share:
// exact times at a container's time scale, the title texts' encodings, and a
// plan built over the output of another plan (the chapter rewrite of an
// MP4/MOV comes first, the XMP write then works on its result).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"
#include "OutputPlan.h"
#include "qelmedia/Chapters.h"

namespace qelmedia::detail {

// --- times ---
// count / unitsPerSecond seconds, in lowest terms (unitsPerSecond > 0).
Rational SecondsOf(std::int64_t count, std::int64_t unitsPerSecond);
// The nearest whole number of units (halves away from zero); none when it
// does not fit 64 bits or the time's denominator is not positive.
std::optional<std::int64_t> UnitsOf(const Rational& seconds, std::int64_t unitsPerSecond);
// -1, 0, 1 as a is before, at or after b (denominators positive).
int CompareTimes(const Rational& a, const Rational& b);
// Sorts by start (stable) and raises an end before its start to the start:
// the reading every reader applies.
void NormaliseRead(std::vector<NativeChapter>& chapters);
// Fails when a reader finds more chapters than it may return.
void CheckChapterCount(std::size_t count, const ByteSource& source);

// --- titles ---
// The title as stored, checked: valid UTF-8 without a NUL (trailing NULs,
// which some writers add, are dropped first).
std::string Utf8Title(std::string_view bytes, const ByteSource& source, const std::string& where);
std::string Latin1Title(std::string_view bytes, const ByteSource& source, const std::string& where);
// UTF-16 with a byte order mark (littleEndian: the default when none).
std::string Utf16Title(std::string_view bytes, bool littleEndian, const ByteSource& source, const std::string& where);
// UTF-16LE with a byte order mark, for writers that need it (ID3v2.3).
std::string Utf16WithBom(std::string_view utf8);

// --- readers ---
NativeChapterRead ReadId3Chapters(const ByteSource& source);
NativeChapterRead ReadIsoChapters(const ByteSource& source);
NativeChapterRead ReadMatroskaChapters(const ByteSource& source);
bool LooksLikeMatroska(std::string_view head);

// --- writers ---
// Whether the ID3v2 frame (header and data) is a CHAP or CTOC frame.
bool IsId3ChapterFrame(std::string_view raw);
// The CHAP frames (TIT2 titles) and their ordered top-level CTOC for the
// tag version `major`; nothing for an empty list.
std::string Id3ChapterFrames(int major, const std::vector<NativeChapter>& chapters, const ByteSource& source);
// The MP4/MOV file with `chapters` as its chapter track (and chpl), every
// earlier chapter track, reference and chpl replaced.
OutputPlan WriteIsoChapters(const ByteSource& source, const std::vector<NativeChapter>& chapters,
                            const WriteOptions& options);

// The write of a file given new chapters (WriteOptions::chapters): the list
// and the format checked, then for MP4/MOV the chapter rewrite planned and
// `xmpWrite` run over its result; for MP3 `xmpWrite` itself writes them.
OutputPlan PlanWriteWithChapters(const ByteSource& source, MediaFormat format, const WriteOptions& options,
                                 const std::function<OutputPlan(const ByteSource&)>& xmpWrite);

// --- plans over plans ---
// The bytes an OutputPlan over `base` would write, read without writing them.
class PlanSource final : public ByteSource {
 public:
  PlanSource(const OutputPlan& plan, const ByteSource& base);
  std::uint64_t Size() const override { return m_size; }

 protected:
  void ReadRaw(std::uint64_t offset, char* out, std::size_t length) const override;

 private:
  const OutputPlan& m_plan;
  const ByteSource& m_base;
  std::vector<std::uint64_t> m_starts;  // where each piece starts in the output
  std::uint64_t m_size = 0;
};

// `outer` (a plan over PlanSource(inner, base)) as one plan over `base`.
OutputPlan ComposePlans(const OutputPlan& outer, const OutputPlan& inner);

}  // namespace qelmedia::detail

#endif
