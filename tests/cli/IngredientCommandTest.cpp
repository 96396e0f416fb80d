// `ingredient add / list / remove` and the document views.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Runs the ingredient subcommands on small XMP files and reads the results back with collect and
// ingredient list. An add or remove writes a new file, which later steps take as input, so the
// order of the steps matters. The documents are a parent that has just an instance ID and a clip
// with one marker; Markers turns what collect prints into a list the tests can check. The last
// test looks for known text in the tracks, dump and tree views of the sample.
const char* const kEmptyDoc =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmpMM:InstanceID=\"xmp.iid:parent\"/></rdf:RDF></x:xmpmeta>";

// The marker starts at 50 in a track of 25 frames per second, so at 50 / 25 = 2 s. The position
// expected after ingredient add rests on these two values.
const char* const kClip =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\" xmpMM:InstanceID=\"xmp.iid:clip\">"
    "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>T</xmpDM:trackName>"
    "<xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
    "<xmpDM:startTime>50</xmpDM:startTime><xmpDM:name>Two seconds in</xmpDM:name></rdf:li></rdf:Seq>"
    "</xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";

// Keeps the records whose form is MarkerReportback and drops the others, so an empty result means
// no markers even when collect prints other records.
std::vector<nlohmann::json> Markers(const std::string& file) {
  RunResult r = RunTool({"collect", file, "--format", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> out;
  for (const auto& line : Lines(r.out)) {
    auto j = nlohmann::json::parse(line);
    if (j["form"] == "MarkerReportback") out.push_back(j);
  }
  return out;
}

}  // namespace

TEST(IngredientCommand, AddListRemove) {
  TempDir dir;
  const auto parent = dir / "parent.xmp", clip = dir / "clip.xmp", added = dir / "added.xmp",
             removed = dir / "removed.xmp";
  WriteFile(parent, kEmptyDoc);
  WriteFile(clip, kClip);

  // The clip's seconds 1-3 placed at 10 s: its marker at 2 s lands at 11 s.
  RunResult add = RunTool({"ingredient", "add", parent.string(), clip.string(), "--to", "00:00:10:00@25+50f25",
                           "--from", "1s+2s", "-o", added.string()});
  ASSERT_EQ(add.status, 0) << add.err;
  auto markers = Markers(added.string());
  ASSERT_EQ(markers.size(), 1u);
  // One second is 254016000000 ticks. The marker lies 2 - 1 = 1 s into the stretch, which is
  // placed at 10 s, giving 11 s or 2794176000000 ticks; that needs 64 bits, hence the LL.
  EXPECT_EQ(markers[0]["clippedStart"].get<std::int64_t>(), 11 * 254016000000LL);

  RunResult list = RunTool({"ingredient", "list", added.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("xmp.iid:clip"), std::string::npos);
  EXPECT_NE(list.out.find("1 ingredients"), std::string::npos) << list.out;

  // Reversed: the stretch 1-3 s runs backwards, so 2 s stays in the middle
  // (11 s) and the marker's duration turns negative.
  const auto reversed = dir / "reversed.xmp";
  ASSERT_EQ(RunTool({"ingredient", "add", parent.string(), clip.string(), "--to", "10s+2s", "--from", "1s+2s",
                     "--reversed", "-o", reversed.string()}).status, 0);
  RunResult rev = RunTool({"ingredient", "list", reversed.string()});
  EXPECT_NE(rev.out.find("linear-reversed"), std::string::npos) << rev.out;

  // Masked: no markers of the clip.
  const auto masked = dir / "masked.xmp";
  ASSERT_EQ(RunTool({"ingredient", "add", parent.string(), clip.string(), "--to", "10s", "--mask", "-o",
                     masked.string()}).status, 0);
  EXPECT_TRUE(Markers(masked.string()).empty());

  RunResult remove = RunTool({"ingredient", "remove", added.string(), "1", "-o", removed.string()});
  ASSERT_EQ(remove.status, 0) << remove.err;
  // The same file gave one marker above, so its absence here comes from the removal.
  EXPECT_TRUE(Markers(removed.string()).empty());
  EXPECT_NE(RunTool({"ingredient", "list", removed.string()}).out.find("0 ingredients"), std::string::npos);
}

// The list is stored in key order (instance ID, then the to part's text:
// "time:2540160000000" for 10 s sorts before "time:254016000000" for 1 s);
// it is shown, and counted, by placement on the time line.
TEST(IngredientCommand, ListAndRemoveCountByPlacement) {
  TempDir dir;
  const auto parent = dir / "parent.xmp", clip = dir / "clip.xmp", other = dir / "other.xmp";
  WriteFile(parent, kEmptyDoc);
  WriteFile(clip, kClip);
  std::string otherClip = kClip;
  // 12 is the length of xmp.iid:clip; a smaller count would leave part of the old ID behind, a
  // larger one would cut into the quote after it.
  otherClip.replace(otherClip.find("xmp.iid:clip"), 12, "xmp.iid:aaaa");  // sorts first by its ID
  WriteFile(other, otherClip);
  const auto one = dir / "one.xmp", two = dir / "two.xmp", three = dir / "three.xmp";
  // The placements are added at 10, 1 and 20 s, so neither the order of adding nor the key order
  // (20, 10, 1) matches the order expected from the list.
  ASSERT_EQ(RunTool({"ingredient", "add", parent.string(), clip.string(), "--to", "10s+1s", "-o", one.string()}).status, 0);
  ASSERT_EQ(RunTool({"ingredient", "add", one.string(), clip.string(), "--to", "1s+1s", "-o", two.string()}).status, 0);
  ASSERT_EQ(RunTool({"ingredient", "add", two.string(), other.string(), "--to", "20s+1s", "-o", three.string()}).status, 0);

  const RunResult json = RunTool({"ingredient", "list", three.string(), "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::pair<std::string, std::int64_t>> listed;
  for (const auto& line : Lines(json.out)) {
    const auto record = nlohmann::json::parse(line);
    // Dividing the ticks by those of one second lets the expected table below be written in whole
    // seconds.
    listed.emplace_back(record.at("instanceID"), record.at("to").at("start").get<std::int64_t>() / 254016000000LL);
    // Checked after the record is appended, so the size is its position counted from 1, the way
    // INDEX counts.
    EXPECT_EQ(record.at("index").get<std::size_t>(), listed.size());
  }
  const std::vector<std::pair<std::string, std::int64_t>> placed = {
      {"xmp.iid:clip", 1}, {"xmp.iid:clip", 10}, {"xmp.iid:aaaa", 20}};
  EXPECT_EQ(listed, placed);
  const std::string table = RunTool({"ingredient", "list", three.string()}).out;
  // The text for 1 s does not occur inside the one for 10 s, so find cannot hit the wrong row. If
  // it were missing, find would give npos, the largest value, and the comparison would fail.
  EXPECT_LT(table.find("1.000s+1.000s"), table.find("10.000s+1.000s")) << table;
  EXPECT_LT(table.find("10.000s+1.000s"), table.find("20.000s+1.000s")) << table;

  // INDEX 2 is the second row shown: the clip at 10 s.
  const auto removed = dir / "removed.xmp";
  ASSERT_EQ(RunTool({"ingredient", "remove", three.string(), "2", "-o", removed.string()}).status, 0);
  const std::string left = RunTool({"ingredient", "list", removed.string()}).out;
  // The clip at 1 s has the same instance ID as the one removed, so finding it shows that remove
  // took a single placement and not the clip as a whole.
  EXPECT_NE(left.find("1.000s+1.000s"), std::string::npos) << left;
  EXPECT_EQ(left.find("10.000s+1.000s"), std::string::npos) << left;
  EXPECT_NE(left.find("20.000s+1.000s"), std::string::npos) << left;
}

TEST(IngredientCommand, DocumentViews) {
  RunResult tracks = RunTool({"tracks", SamplePath()});
  ASSERT_EQ(tracks.status, 0) << tracks.err;
  EXPECT_NE(tracks.out.find("Chapters"), std::string::npos);
  // 30000/1001 is the exact form of the rate usually written as 29.97 frames per second.
  EXPECT_NE(tracks.out.find("30000/1001"), std::string::npos) << tracks.out;

  RunResult dump = RunTool({"dump", SamplePath()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("Entering"), std::string::npos);
  EXPECT_NE(dump.out.find("xmp.iid:5e9c0a10-7c1d-4b6e-9f00-000000000005"), std::string::npos);  // the flyover's pantry entry

  RunResult tree = RunTool({"tree", SamplePath()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_NE(tree.out.find("Drone flyover"), std::string::npos) << tree.out;
}
