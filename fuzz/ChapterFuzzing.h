#ifndef QELCHRONO_FUZZ_CHAPTERFUZZING_H
#define QELCHRONO_FUZZ_CHAPTERFUZZING_H

// What the chapter fuzz targets check on an input of their family: reading
// the native chapters gives a list or a MediaError, never a crash or a hang;
// where chapters can be written, a write that succeeds gives a file whose
// chapters read back as the ones written and whose XMP reads back too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <qelmedia/Chapters.h>
#include <qelmedia/MediaFile.h>

#include "MediaFuzzing.h"

namespace chapter_fuzzing {

// Three chapters, or 300 (beyond one CTOC and chpl), in milliseconds.
inline std::vector<qelmedia::NativeChapter> ChaptersFor(std::size_t size) {
  std::vector<qelmedia::NativeChapter> chapters;
  const int count = size % 7 == 3 ? 300 : 3;
  for (int i = 0; i < count; ++i)
    chapters.push_back({{i * 1000 + (i ? 250 : 0), 1000}, {(i + 1) * 1000 + 250, 1000},
                        i == 1 ? "Caf\xC3\xA9 " + std::to_string(i) : "Chapter " + std::to_string(i)});
  return chapters;
}

inline bool SameTimes(const qelmedia::Rational& a, const qelmedia::Rational& b) {
  return static_cast<long double>(a.numerator) * b.denominator == static_cast<long double>(b.numerator) * a.denominator;
}

template <class InFamily>
int RunChapterInput(const std::uint8_t* data, std::size_t size, InFamily inFamily) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!inFamily(bytes.substr(0, 512))) return 0;
  try {
    qelmedia::ReadNativeChaptersFromBytes(bytes, "fuzz");
  } catch (const qelmedia::MediaError&) {
  }
  if (!qelmedia::CanWriteChapters(qelmedia::DetectFormat(bytes.substr(0, 512)))) return 0;
  const std::vector<qelmedia::NativeChapter> chapters = ChaptersFor(size);
  std::string written;
  try {
    qelmedia::WriteOptions options;
    options.padding = size % 3 == 0 ? 0 : 64;
    options.chapters = size % 11 == 5 ? std::vector<qelmedia::NativeChapter>{} : chapters;
    written = qelmedia::ReplaceXmpPacketInBytes(bytes, media_fuzzing::SmallPacket(), options);
  } catch (const qelmedia::MediaError&) {
    return 0;
  }
  try {
    const qelmedia::NativeChapterRead again = qelmedia::ReadNativeChaptersFromBytes(written, "fuzz-written");
    const std::vector<qelmedia::NativeChapter> expected =
        size % 11 == 5 ? std::vector<qelmedia::NativeChapter>{} : chapters;
    bool same = again.chapters.size() == expected.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i)
      same = SameTimes(again.chapters[i].start, expected[i].start) && SameTimes(again.chapters[i].end, expected[i].end) &&
             again.chapters[i].title == expected[i].title;
    // An MP4/MOV chapter track starting after 0 begins with an untitled
    // sample: none here, every list starts at 0.
    if (!same) {
      std::fprintf(stderr, "written chapters do not read back (%zu read, %zu written)\n", again.chapters.size(),
                   expected.size());
      std::abort();
    }
    const qelmedia::XmpPacketRead packet = qelmedia::ReadXmpPacketFromBytes(written, "fuzz-written");
    if (!packet.found || packet.packet.find("fuzz/written") == std::string::npos) {
      std::fprintf(stderr, "written packet does not read back\n");
      std::abort();
    }
  } catch (const qelmedia::MediaError& e) {
    std::fprintf(stderr, "written file does not read: %s\n", e.what());
    std::abort();
  }
  return 0;
}

}  // namespace chapter_fuzzing

#endif
