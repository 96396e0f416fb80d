// Replays every seed of a fuzz target and every reproducer saved under
// tests/fixtures/fuzz/<target>/ through the target (the harness sources are compiled into this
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
#include <ostream>
#include <string>
#include <vector>

// The entry points of every harness under fuzz/, as the build lists them:
// QELCHRONO_FUZZ_HARNESS(name) once per target.
#define QELCHRONO_FUZZ_HARNESS(name) extern "C" int name##_TestOneInput(const std::uint8_t* data, std::size_t size);
#include "FuzzHarnesses.inc"
#undef QELCHRONO_FUZZ_HARNESS

namespace {

namespace fs = std::filesystem;

struct Harness {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

const Harness kHarnesses[] = {
#define QELCHRONO_FUZZ_HARNESS(name) {#name, name##_TestOneInput},
#include "FuzzHarnesses.inc"
#undef QELCHRONO_FUZZ_HARNESS
};

// Test names and their listed values are the target's name, the same in
// every run.
void PrintTo(const Harness& harness, std::ostream* out) { *out << harness.name; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<Harness> {};

// The inputs a target is replayed on: its seeds (fuzz/seeds/<target>/), the
// reproducers of what it found (tests/fixtures/fuzz/<target>/) and, for a
// target with neither, the empty input, so that every target runs its
// checks on every run.
TEST_P(FuzzReplay, EverySeedAndSavedReproducerPasses) {
  const Harness& harness = GetParam();
  std::vector<fs::path> files;
  std::string open;
  for (const fs::path& folder : {fs::path(QELCHRONO_SOURCE_DIR) / "fuzz" / "seeds" / harness.name,
                                 fs::path(QELCHRONO_FIXTURE_DIR) / "fuzz" / harness.name}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path().extension() == ".open") {
        open += " " + entry.path().filename().string();
      } else {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    EXPECT_EQ(0, harness.run(nullptr, 0));
  }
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
