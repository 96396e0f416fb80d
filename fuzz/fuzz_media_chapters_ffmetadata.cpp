// Reads the chapters of FFmpeg metadata files (sections, escapes, time
// bases, numbers) from arbitrary text: a list or a MediaError, never a
// crash; a list read is sorted and every time has a positive denominator.
// fuzz-dictionaries: chapters
#include <cstdio>
#include <cstdlib>

#include "ChapterFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ";FFMETADATA1\n" + std::string(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<qelmedia::NativeChapter> chapters = qelmedia::ParseFfmetadataChapters(text, "fuzz");
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      if (chapters[i].start.denominator <= 0 || chapters[i].end.denominator <= 0 ||
          (i > 0 && static_cast<long double>(chapters[i].start.numerator) / chapters[i].start.denominator <
                        static_cast<long double>(chapters[i - 1].start.numerator) / chapters[i - 1].start.denominator)) {
        std::fprintf(stderr, "chapters out of order or without a time base\n");
        std::abort();
      }
    }
  } catch (const qelmedia::MediaError&) {
  }
  return 0;
}
