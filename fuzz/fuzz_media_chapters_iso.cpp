// Reads and rewrites the chapters of MP4/M4A/MOV files (chap track
// references, chapter text tracks and their sample tables, chpl boxes) from
// arbitrary bytes; see ChapterFuzzing.h for the checks.
// fuzz-dictionaries: media chapters
#include "ChapterFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return chapter_fuzzing::RunChapterInput(data, size, [](std::string_view head) {
    const qelmedia::MediaFormat format = qelmedia::DetectFormat(head);
    return format == qelmedia::MediaFormat::kIsoMedia || format == qelmedia::MediaFormat::kQuickTime;
  });
}
