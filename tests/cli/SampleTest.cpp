// The committed sample is exactly what samples/make_sample writes, and it
// holds what the README promises: three clips (one reversed, one scaled,
// one with a nested clip) and markers at 25 and 29.97 fps.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;

// Guards the committed sample from three sides. It must equal byte for byte what the generator
// writes, its collected records must contain the clips, rates, keywords and cues the other tests
// rely on, and the README must quote the tool's present output. A deliberate change to the sample
// or the table therefore means updating the committed copies too.
TEST(Sample, CommittedFileIsWhatTheProgramMakes) {
  TempDir dir;
  const auto made = dir / "sequence.xmp";
  ASSERT_EQ(std::system((ShellQuote(QELCHRONO_MAKE_SAMPLE) + " " + ShellQuote(made.string())).c_str()), 0);
  EXPECT_EQ(ReadFile(made), ReadFile(SamplePath()))
      << "samples/sequence.xmp is out of date: run make_sample samples/sequence.xmp";
}

TEST(Sample, HoldsTheDescribedComposition) {
  RunResult r = RunTool({"collect", SamplePath(), "--format", "json", "--options", "0x0F"});
  ASSERT_EQ(r.status, 0) << r.err;
  int components = 0, reversed = 0, rate25 = 0, rate2997 = 0, keywords = 0, cues = 0;
  for (const auto& line : Lines(r.out)) {
    auto j = nlohmann::json::parse(line);
    if (j["form"] == "ComponentMetadataReportback") {
      if (j["name"] == "ComponentMetadata") ++components;
      if (j["partMapping"] == "linear-reversed") ++reversed;
      // Only marker records go on to the rate and cue counts.
      continue;
    }
    if (j["startRateNum"] == 25) ++rate25;
    // The rate is compared as an exact fraction, not as a rounded 29.97.
    if (j["startRateNum"] == 30000 && j["startRateDen"] == 1001) ++rate2997;
    // The collector passes keywords on as their cue points.
    for (const auto& cue : j["cuePoints"]) {
      // rfind from position 0 can match only at the start, so this is a prefix test.
      if (cue[0].get<std::string>().rfind("keywordExtQELv1_", 0) == 0) ++keywords;
      else ++cues;
    }
  }
  EXPECT_EQ(components, 4);
  EXPECT_EQ(reversed, 1);
  EXPECT_GT(rate25, 0);
  EXPECT_GT(rate2997, 0);
  EXPECT_GT(keywords, 0);
  EXPECT_GT(cues, 0);
}

TEST(Sample, ReadmeShowsTheCurrentOutput) {
  const std::string readme = ReadFile(std::string(QELCHRONO_SOURCE_DIR) + "/README.md");
  const std::string intro = "`qelchrono collect samples/sequence.xmp` prints:\n\n```\n";
  const std::size_t begin = readme.find(intro);
  ASSERT_NE(begin, std::string::npos);
  const std::size_t start = begin + intro.size();
  // The intro ends with the opening fence and its line break, so the quoted text runs from there
  // to the next fence.
  const std::string shown = readme.substr(start, readme.find("```", start) - start);
  RunResult r = RunTool({"collect", SamplePath()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(shown, r.out) << "update the README's output of the sample";
}
