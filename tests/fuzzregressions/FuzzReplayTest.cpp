// Replays every reproducer saved under tests/fixtures/fuzz/<target>/ through
// the fuzz target that found it (the harness sources are compiled into this
// test with renamed entry points): a crash, a sanitizer report or a failed
// harness check fails the suite. A reproducer whose fault is still open is
// kept as <name>.open: it is listed as skipped instead of replayed (its own
// test names the expected behaviour), so that the suite stays usable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int fuzz_xmp_roundtrip_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_time_strings_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_keyword_codec_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_document_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_collector_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_marker_io_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_interchange_edl_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_interchange_fcpxml_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_interchange_otio_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_interchange_webvtt_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_id3_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_chapters_id3_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_chapters_ffmetadata_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_chapters_iso_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_chapters_matroska_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_isobmff_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_jpeg_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_png_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_media_riff_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_tool_time_arguments_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_tool_marker_input_TestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_tool_packet_scanner_TestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct Harness {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

const Harness kHarnesses[] = {
    {"fuzz_xmp_roundtrip", fuzz_xmp_roundtrip_TestOneInput},
    {"fuzz_time_strings", fuzz_time_strings_TestOneInput},
    {"fuzz_keyword_codec", fuzz_keyword_codec_TestOneInput},
    {"fuzz_document", fuzz_document_TestOneInput},
    {"fuzz_collector", fuzz_collector_TestOneInput},
    {"fuzz_marker_io", fuzz_marker_io_TestOneInput},
    {"fuzz_interchange_edl", fuzz_interchange_edl_TestOneInput},
    {"fuzz_interchange_fcpxml", fuzz_interchange_fcpxml_TestOneInput},
    {"fuzz_interchange_otio", fuzz_interchange_otio_TestOneInput},
    {"fuzz_interchange_webvtt", fuzz_interchange_webvtt_TestOneInput},
    {"fuzz_media_id3", fuzz_media_id3_TestOneInput},
    {"fuzz_media_chapters_id3", fuzz_media_chapters_id3_TestOneInput},
    {"fuzz_media_chapters_ffmetadata", fuzz_media_chapters_ffmetadata_TestOneInput},
    {"fuzz_media_chapters_iso", fuzz_media_chapters_iso_TestOneInput},
    {"fuzz_media_chapters_matroska", fuzz_media_chapters_matroska_TestOneInput},
    {"fuzz_media_isobmff", fuzz_media_isobmff_TestOneInput},
    {"fuzz_media_jpeg", fuzz_media_jpeg_TestOneInput},
    {"fuzz_media_png", fuzz_media_png_TestOneInput},
    {"fuzz_media_riff", fuzz_media_riff_TestOneInput},
    {"fuzz_tool_time_arguments", fuzz_tool_time_arguments_TestOneInput},
    {"fuzz_tool_marker_input", fuzz_tool_marker_input_TestOneInput},
    {"fuzz_tool_packet_scanner", fuzz_tool_packet_scanner_TestOneInput},
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzReplay, EverySavedReproducerPasses) {
  const Harness& harness = GetParam();
  const fs::path folder = fs::path(QELCHRONO_FIXTURE_DIR) / "fuzz" / harness.name;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no reproducers for " << harness.name;
  std::vector<fs::path> files;
  std::string open;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".open") {
      open += " " + entry.path().filename().string();
    } else {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(0, harness.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  if (!open.empty()) GTEST_SKIP() << "open findings, not replayed:" << open;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kHarnesses),
                         [](const ::testing::TestParamInfo<Harness>& target) { return std::string(target.param.name); });

}  // namespace
