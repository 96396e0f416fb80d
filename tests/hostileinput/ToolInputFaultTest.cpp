// Faults in the tool's input: texts the marker readers must refuse whole,
// errors that name the file holding the fault, and the packet scanner's
// choice among broken wrappers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cli/ToolRunner.h"
#include <qelmedia/MediaFile.h>

namespace {

using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;

// One refused marker file: it is written under `file` in a fresh directory, and the tool's error
// must begin with that path and then `message`.
struct MarkerFileCase {
  const char* name;
  const char* file;  // the --from file's name
  // A std::string, since some texts hold a real NUL byte, where a C string would end. Those cases
  // give the length by hand, as 18 for the CSV one: 10 bytes of header line and 8 of record.
  // Changing such a text means counting again.
  std::string text;
  const char* message;  // after "qelchrono: FILE: "
};

// Puts `levels` copies of `open` before `inner` and as many of `close` after it: Deep("[", "",
// "]", 3) is "[[[]]]". It loops rather than recurses, so a million levels cost only memory here.
std::string Deep(const std::string& open, const std::string& inner, const std::string& close, std::size_t levels) {
  std::string text;
  text.reserve(levels * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(ToolInputFault, MarkerFilesWithTextsXmpCannotHoldAreRefused) {
  const MarkerFileCase cases[] = {
      {"NUL in a JSON name", "m.jsonl", "{\"name\":\"a\\u0000b\"}\n", "line 1: 'name' holds a NUL character"},
      {"NUL in a JSON array", "m.json", "[{\"name\":\"ok\"},{\"comment\":\"\\u0000\"}]",
       "marker 2: 'comment' holds a NUL character"},
      {"NUL in a cue point", "m.jsonl", "{\"cuePoints\":[[\"k\",\"v\\u0000\"]]}\n",
       "line 1: 'cuePoints' holds a NUL character"},
      {"NUL in a JSON marker ID", "m.jsonl", "{\"markerID\":\"id\\u0000x\"}\n",
       "line 1: 'markerID' holds a NUL character"},
      {"NUL in a CSV cell", "m.csv", std::string("name,type\n\"a\0b\",T\n", 18),
       "csv record 1: 'name' holds a NUL character"},
      {"bad UTF-8 in a CSV marker ID", "m.csv", "markerID,name\nid\xFF,n\n",
       "csv record 1: 'markerID' is not valid UTF-8"},
      {"bad UTF-8 in a track name", "m.csv", "start,name,trackName\n1,n,t\xFF\n",
       "csv record 1: 'trackName' is not valid UTF-8"},
      {"NUL in a track type", "m.jsonl", "{\"start\":1,\"trackType\":\"a\\u0000b\"}\n",
       "line 1: 'trackType' holds a NUL character"},
      {"lone surrogate escape in JSON", "m.jsonl", "{\"name\":\"\\ud800\"}\n", "line 1: bad JSON"},
      {"NUL in a WebVTT cue", "m.vtt", std::string("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na\0b\n", 42),
       "line 3: the name holds a NUL character"},
      {"tick count above INT64_MAX", "m.jsonl", "{\"startTime\":9223372036854775808}\n",
       "line 1: 'startTime': 9223372036854775808 ticks is out of range"},
      // Nesting far past any marker list's: refused, not copied down a
      // million levels of recursion.
      {"objects nested a million deep", "m.jsonl", Deep("{\"a\":", "1", "}", 1000000) + "\n",
       "line 1: bad JSON: [json.exception.other_error.599] JSON nested deeper than 256 levels"},
      {"arrays nested a million deep in a marker", "m.json",
       "[{\"name\":\"x\",\"start\":1,\"extra\":" + Deep("[", "", "]", 1000000) + "}]",
       "bad JSON: [json.exception.other_error.599] JSON nested deeper than 256 levels"},
      {"cue points nested a million deep", "m.csv", "name,start,cuePoints\nx,1," + Deep("[", "", "]", 1000000) + "\n",
       "csv record 1: 'cuePoints' is not JSON"},
  };
  for (const MarkerFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so an out.xmp found below can only come from this run.
    TempDir dir;
    const std::string from = (dir / c.file).string();
    WriteFile(from, c.text);
    const cli_test::RunResult r =
        RunTool({"markers", "set", cli_test::SamplePath(), "--from", from, "-o", (dir / "out.xmp").string()});
    EXPECT_EQ(r.status, 2) << r.err;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("qelchrono: " + from + ": " + c.message, 0), 0u) << r.err;
    // The file is refused whole: markers read before the bad one, such as "ok" in the array case,
    // must not reach an output file either.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xmp"));
  }
}

// Each document lists the next one twice, the second copy 2^k ticks later,
// so that no two of the 2^levels paths share a stretch and the add's nested
// walk reaches its bound.
std::string DiamondOffsets(int levels) {
  // The two entries that lead to document `next`, with the same source part and targets that start
  // at 0 and at 2^(next-1): 0 and 1 for d1, 0 and 4 for d3. Each path's offsets add up to a binary
  // number of its own.
  auto ingredients = [](int next) {
    std::string id = "xmp.iid:d" + std::to_string(next), out = "<xmpMM:Ingredients><rdf:Bag>";
    for (long long offset : {0LL, 1LL << (next - 1)}) {
      out += "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>" + id +
             "</stRef:instanceID><stRef:fromPart>time:0d1000000000f254016000000</stRef:fromPart>"
             "<stRef:toPart>time:" + std::to_string(offset) +
             "f254016000000d1000000000f254016000000</stRef:toPart></rdf:li>";
    }
    return out + "</rdf:Bag></xmpMM:Ingredients>";
  };
  std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\"><xmpMM:InstanceID>xmp.iid:d0</xmpMM:InstanceID>" +
      ingredients(1) + "<xmpMM:Pantry><rdf:Bag>";
  // The pantry holds each document once, so the text grows by one entry a level while the paths
  // double: 30 levels make 30 entries and 2^30 paths. The last document gets no ingredients, which
  // ends the graph.
  for (int level = 1; level <= levels; ++level) {
    xmp += "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>xmp.iid:d" + std::to_string(level) +
           "</xmpMM:InstanceID>" + (level < levels ? ingredients(level + 1) : "") + "</rdf:li>";
  }
  return xmp + "</rdf:Bag></xmpMM:Pantry></rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(ToolInputFault, IngredientAddNamesTheChildWhoseGraphIsTooLarge) {
  TempDir dir;
  const std::string child = (dir / "child.xmp").string();
  WriteFile(child, DiamondOffsets(30));
  const cli_test::RunResult r = RunTool({"ingredient", "add", cli_test::SamplePath(), child, "--to", "0+100s",
                                         "--from", "0+100s", "--nested", "-o", (dir / "out.xmp").string()});
  EXPECT_EQ(r.status, 2);
  // Two files take part in the run, so the error has to carry the child's path and not the
  // sample's.
  EXPECT_EQ(r.err.rfind("qelchrono: " + child + ": Composition too large", 0), 0u) << r.err;

  // The same graph as PARENT is PARENT's fault.
  const cli_test::RunResult parent = RunTool({"ingredient", "add", child, cli_test::SamplePath(), "--to", "0",
                                              "-o", (dir / "out.xmp").string()});
  EXPECT_EQ(parent.status, 0) << parent.err;
}

// A "begin" inside the end instruction's own text (before its "?>") does not
// start the packet: the packet runs from the begin before that instruction.
TEST(ToolInputFault, PacketScannerKeepsAPacketWithItsEnd) {
  // The end instruction is left open here: its "?>" comes only with laterBegin, whose begin
  // therefore lies inside it.
  const std::string first = "<?xpacket begin=\"\" id=\"a\"?><rdf:RDF></rdf:RDF><?xpacket end=\"r\" ";
  const std::string laterBegin = "<?xpacket begin=\"\" id=\"b\"?>";
  const std::string bytes = "junk" + first + laterBegin + "tail";
  const auto found = qelmedia::ScanForXmpPacket(bytes);
  ASSERT_TRUE(found);
  // The packet ends with the "?>" that closes laterBegin; "junk" and "tail" stay out. A scanner
  // that started over at the later begin would find no end after it.
  EXPECT_EQ(*found, first + laterBegin);
}

}  // namespace
