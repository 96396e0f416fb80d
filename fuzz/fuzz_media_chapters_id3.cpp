// Reads and rewrites the chapters of MP3 files (ID3v2 CHAP frames with TIT2
// sub-frames, CTOC tables of contents and their cycles) from arbitrary bytes;
// see ChapterFuzzing.h for the checks.
// fuzz-dictionaries: media chapters
#include "ChapterFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return chapter_fuzzing::RunChapterInput(
      data, size, [](std::string_view head) { return qelmedia::DetectFormat(head) == qelmedia::MediaFormat::kMp3; });
}
