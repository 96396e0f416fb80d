#ifndef QELCHRONO_NATIVECHAPTERS_H
#define QELCHRONO_NATIVECHAPTERS_H

// The container's own chapters (qelmedia/Chapters.h: ID3 CHAP/CTOC, MP4/MOV
// chapter tracks and chpl, Matroska Chapters) beside the XMP's Chapter
// markers: the chapter list the chapter exports build, in container form;
// a container's chapters as Chapter markers; the sources `markers set
// --from` reads chapters from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qelchrono/ChapterList.h>
#include <qelchrono/Export.h>
#include <qelchrono/MarkerList.h>
#include <qelmedia/Chapters.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// The name of the track native chapters are read into.
constexpr const char* kNativeChapterTrackName = "Chapters";
// The name of the track collect adds them as (beside the document's own).
constexpr const char* kCollectedNativeChapterTrackName = "Native chapters";

// Chapters (ChapterList.h, ticks) in container form: seconds, exact.
QELCHRONO_API std::vector<qelmedia::NativeChapter> ToNativeChapters(const std::vector<Chapter>& chapters);

// The chapter list the chapter exports build from the document: its
// Chapter markers (every marker when there is none) collected on its own
// time line, sequential, the last ending at `mediaEnd` (ticks) when the
// media's length is known.
QELCHRONO_API std::vector<qelmedia::NativeChapter> DocumentChapters(const SXMPMeta& meta,
                                                                   std::optional<std::int64_t> mediaEnd);

// Native chapters as a marker list for WriteMarkerList: one track `trackName`
// of type "Chapter", each chapter a Chapter marker with its title as name,
// at 1000/1 when every time is a whole millisecond (else the ticks' rate).
// Times are converted to ticks (exact for milliseconds and frame rates the
// tick divides; else to the nearest tick).
QELCHRONO_API MarkerListInput NativeChapterMarkers(const std::vector<qelmedia::NativeChapter>& chapters,
                                                   const std::string& trackName = kNativeChapterTrackName);

// Adds the chapters to the document's metadata as one more track,
// kCollectedNativeChapterTrackName (the other tracks are kept), so that the
// collector and every export report them; the document's InstanceID is
// kept (the change is for reading, not saving).
QELCHRONO_API void AddNativeChapterTrack(SXMPMeta& meta, const std::vector<qelmedia::NativeChapter>& chapters);

// The chapters of a chapter source for `markers set --from`: an FFmpeg
// metadata file, or a media file whose container holds chapters (MP3, MP4,
// MOV, MKV/WebM; only its structure is read); none when the file is
// neither. InputError naming the file for one that cannot be read or is
// damaged.
QELCHRONO_API std::optional<std::vector<qelmedia::NativeChapter>> ReadChapterSource(const std::string& path);
// The same over bytes already read (standard input); `name` in messages.
QELCHRONO_API std::optional<std::vector<qelmedia::NativeChapter>> ReadChapterSource(std::string_view bytes,
                                                                                    const std::string& name);

}  // namespace qelchrono

#endif
