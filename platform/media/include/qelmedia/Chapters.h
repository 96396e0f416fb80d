#ifndef QELMEDIA_CHAPTERS_H
#define QELMEDIA_CHAPTERS_H

// The chapters a media file holds for players, read by the container's own
// rules:
//
//   MP3             ID3v2.3/2.4 CHAP frames (title from the TIT2 sub-frame),
//                   in the order of the top-level CTOC frame
//   MP4, M4A, M4B,  the text track a "chap" track reference names (QuickTime
//   MOV             chapter track); without one, the Nero "chpl" box of
//                   moov/udta
//   Matroska, WebM  Chapters / EditionEntry / ChapterAtom (the default
//                   edition, else the first; nested atoms are not chapters)
//
// and written (MP3, MP4/M4A/M4B, MOV) together with the XMP: WriteOptions::
// chapters (qelmedia/MediaFile.h) replaces the file's chapters in the same
// atomic rewrite.
//
// How damaged or unusual chapters read (never an error unless said):
// - Chapters are returned sorted by start (stable: equal starts keep the
//   container's order); overlaps are kept as stored.
// - An ID3 CHAP frame no table of contents lists follows the listed ones;
//   a CTOC that lists itself or an ancestor (a cycle) or a missing element is
//   passed over at that entry; an end before the start reads as the start.
// - A "chap" reference to a track the file does not have is passed over (the
//   chpl box is read instead, when there is one).
// - chpl and Matroska chapters without an end end where the next one starts,
//   the last at the media's end (mvhd duration, Matroska Duration) or, when
//   unknown, at its start.
// - More than kMaxNativeChapters chapters, a title that is not valid text
//   (invalid UTF-8 or UTF-16, a NUL inside), or a structure that runs past
//   its box, frame or element: MediaError naming the file and the fault.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qelmedia/Export.h"
#include "qelmedia/MediaFile.h"
#include "qelmedia/NativeChapter.h"

namespace qelmedia {

// The most chapters read from or written to one file.
constexpr std::size_t kMaxNativeChapters = 10000;

enum class ChapterPlacement {
  kNone,          // the file holds no chapters
  kId3,           // ID3v2 CHAP/CTOC frames
  kChapterTrack,  // MP4/MOV text track named by a "chap" reference
  kChpl,          // MP4 moov/udta/chpl
  kMatroska,      // Matroska Chapters element
};

// "none", "id3", "chapter-track", "chpl", "matroska".
QELMEDIA_API const char* ChapterPlacementName(ChapterPlacement placement);

struct NativeChapterRead {
  MediaFormat format = MediaFormat::kUnknown;  // kUnknown for Matroska
  ChapterPlacement placement = ChapterPlacement::kNone;
  std::vector<NativeChapter> chapters;
};

// The chapters of the media file at `path`. Formats without chapters (and
// files without any) read as an empty list. Reads only the container's
// structure and the chapter data.
QELMEDIA_API NativeChapterRead ReadNativeChapters(const std::string& path);

// The same over bytes already in memory (`name` appears in errors).
QELMEDIA_API NativeChapterRead ReadNativeChaptersFromBytes(std::string_view bytes,
                                                           const std::string& name = "<memory>");

// The chapters of an FFmpeg metadata file (";FFMETADATA1", one [CHAPTER]
// section per chapter with TIMEBASE=num/den (default 1/1000000000), START,
// END and title; "\" escapes "=", ";", "#", "\" and line breaks), exact
// at its time base and sorted by start. MediaError naming `name` and the
// line for a text that is not such a file, a chapter without START or END,
// a bad number or time base, a title that is not valid UTF-8, or more than
// kMaxNativeChapters chapters.
QELMEDIA_API std::vector<NativeChapter> ParseFfmetadataChapters(std::string_view text,
                                                                const std::string& name = "<memory>");

// Whether the text starts like an FFmpeg metadata file.
QELMEDIA_API bool LooksLikeFfmetadata(std::string_view text);

// Whether WriteOptions::chapters can be written into a file of this format
// (MP3, MP4/M4A/M4B, MOV).
QELMEDIA_API bool CanWriteChapters(MediaFormat format);

// The first reason the list cannot be written, or an empty text: more than
// kMaxNativeChapters, a negative start, an end before its start, a chapter
// starting before the previous one ends (the list must be sorted and not
// overlap), a zero denominator, a title that is not valid UTF-8 or holds a
// NUL. Writers round times to the nearest unit of the container: ID3
// milliseconds, chpl 100 ns, and for the MP4/MOV chapter track the smallest
// multiple of 1000 that holds every time exactly (at most 2^31 - 1, else
// 1000). MP4/MOV chapters last until the next one starts, and a first
// chapter after 0 is preceded there by an untitled sample.
QELMEDIA_API std::string FindChapterListFault(const std::vector<NativeChapter>& chapters);

}  // namespace qelmedia

#endif
