// Reads the chapters of Matroska/WebM files (EBML elements, SeekHead,
// editions, chapter atoms) from arbitrary bytes; see ChapterFuzzing.h for the
// checks.
// fuzz-dictionaries: chapters
#include "ChapterFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return chapter_fuzzing::RunChapterInput(data, size, [](std::string_view head) {
    return head.size() >= 4 && head.substr(0, 4) == "\x1A\x45\xDF\xA3";
  });
}
