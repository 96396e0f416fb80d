// The SVG of the sample is well-formed XML with one lane per document and
// per track, and one marker element per collected marker.

#include <algorithm>
#include <cstdlib>
#include <map>

#include <expat.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Draws collections as SVG, reads the result with expat and checks it against what the tool
// reports in other formats. Expat calls plain functions, so each test passes a struct as user data
// in which the handlers gather their findings: this one counts lanes and markers, and LabelReader
// collects label positions and texts. The first test compares the counts with the JSON records,
// the second looks for labels that run into each other, and the last checks the wording for a
// document placed twice.
struct SvgCounts {
  int documentLanes = 0;
  int trackLanes = 0;
  int markers = 0;
  int texts = 0;
  bool isSvg = false;
};

// The parser joins namespace and local name with a space, hence the odd element names. The
// attributes come as alternating names and values ended by a null pointer, so the loop moves in
// steps of two. A class counts only if the whole attribute matches, so an extra class name on an
// element would change the totals.
void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* counts = static_cast<SvgCounts*>(data);
  std::string element = name;
  if (element == "http://www.w3.org/2000/svg svg") counts->isSvg = true;
  if (element.find(" text") != std::string::npos) ++counts->texts;
  for (int i = 0; attrs[i]; i += 2) {
    if (std::string(attrs[i]) != "class") continue;
    std::string cls = attrs[i + 1];
    if (cls == "lane document") ++counts->documentLanes;
    if (cls == "lane track") ++counts->trackLanes;
    if (cls == "marker") ++counts->markers;
  }
}

}  // namespace

TEST(SvgOutput, SampleDrawsEveryDocumentTrackAndMarker) {
  TempDir dir;
  const auto svg = dir / "sample.svg";
  RunResult r = RunTool({"collect", SamplePath(), "--format", "svg", "-o", svg.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = ReadFile(svg);

  SvgCounts counts;
  XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  XML_SetUserData(parser, &counts);
  XML_SetStartElementHandler(parser, OnStart);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  // The error has to be read before the parser is freed, and the assertion waits until after that
  // so a failure does not leak the parser.
  std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  ASSERT_TRUE(ok) << "not well-formed XML: " << error;
  EXPECT_TRUE(counts.isSvg);

  // What the collection holds: documents, tracks and markers.
  RunResult json = RunTool({"collect", SamplePath(), "--format", "json"});
  ASSERT_EQ(json.status, 0);
  std::map<std::string, int> documents;
  // A track is known by its document plus its name and type, so equal names in different documents
  // stay separate. Several markers on one track count it once.
  std::map<std::pair<std::string, std::string>, int> tracks;
  int markers = 0;
  for (const auto& line : Lines(json.out)) {
    auto j = nlohmann::json::parse(line);
    if (j["form"] == "ComponentMetadataReportback") {
      ++documents[j["componentInstanceID"]];
    } else {
      ++markers;
      ++tracks[{j["containingInstanceID"], j["trackName"].get<std::string>() + "/" + j["trackType"].get<std::string>()}];
    }
  }
  EXPECT_EQ(documents.size(), 5u);  // the sequence, three clips and the nested flyover
  EXPECT_EQ(counts.documentLanes, static_cast<int>(documents.size()));
  EXPECT_EQ(counts.trackLanes, static_cast<int>(tracks.size()));
  EXPECT_EQ(counts.markers, markers);
  EXPECT_GT(markers, 8);
  // Texts with XML's special characters are escaped, not dropped.
  EXPECT_NE(text.find("&quot;The sea &lt;always&gt; wins&quot; &amp; more"), std::string::npos);

  // Where a browser is installed, it must render the picture.
  if (std::system("command -v chromium >/dev/null 2>&1") == 0) {
    // This part is skipped without a browser, so a pass there says nothing about rendering.
    const auto png = dir / "sample.png";
    std::string cmd = "chromium --headless --disable-gpu --no-sandbox --screenshot=" + ShellQuote(png.string()) +
                      " --window-size=1400,900 " + ShellQuote("file://" + svg.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(png), 10000u);
  }
}

namespace {

struct Label {
  double x, y;
  std::string text;
};

// State kept between expat's callbacks: the labels gathered so far, whether the text now arriving
// belongs to the last of them, and all character data of the picture.
struct LabelReader {
  std::vector<Label> labels;
  bool inLabel = false;
  int markers = 0;
  bool thinnedNote = false;
  std::string characters;
};

// Attributes can come in any order, so the position is noted first and the label is kept only once
// the loop has seen its class. Other elements drop it again.
void OnLabelStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* reader = static_cast<LabelReader*>(data);
  Label label{0, 0, ""};
  bool isLabel = false;
  for (int i = 0; attrs[i]; i += 2) {
    const std::string key = attrs[i], value = attrs[i + 1];
    if (key == "class" && value == "mlabel") isLabel = true;
    if (key == "class" && value == "marker") ++reader->markers;
    if (key == "x") label.x = std::atof(value.c_str());
    if (key == "y") label.y = std::atof(value.c_str());
  }
  if (isLabel && std::string(name).find(" text") != std::string::npos) {
    reader->labels.push_back(label);
    reader->inLabel = true;
  }
}

// Any end tag closes the label, so text after a child element inside a label would not be added to
// it.
void OnLabelEnd(void* data, const XML_Char*) { static_cast<LabelReader*>(data)->inLabel = false; }

// Expat may deliver one text in several pieces and does not end them with a NUL, so each piece is
// appended by its length.
void OnLabelText(void* data, const XML_Char* text, int length) {
  auto* reader = static_cast<LabelReader*>(data);
  if (reader->inLabel) reader->labels.back().text.append(text, static_cast<std::size_t>(length));
  reader->characters.append(text, static_cast<std::size_t>(length));
}

}  // namespace

TEST(SvgOutput, DenseMarkerLabelsNeverOverlap) {
  TempDir dir;
  std::string list;
  // 300 markers at 100 ms intervals, from 0 to 29.9 s, are far too close together for each to have
  // a label.
  for (int i = 0; i < 300; ++i)
    list += "{\"name\":\"Label number " + std::to_string(i) + "\",\"type\":\"Comment\",\"startTime\":\"" +
            std::to_string(i * 100) + "ms\"}\n";
  WriteFile(dir / "dense.json", list);
  const std::string doc = (dir / "dense.xmp").string();
  ASSERT_EQ(RunTool({"markers", "set", SamplePath(), "--from", (dir / "dense.json").string(), "-o", doc}).status, 0);
  RunResult svg = RunTool({"collect", doc, "--format", "svg", "--options", "base-markers"});
  ASSERT_EQ(svg.status, 0) << svg.err;

  LabelReader reader;
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, OnLabelStart, OnLabelEnd);
  XML_SetCharacterDataHandler(parser, OnLabelText);
  ASSERT_EQ(XML_Parse(parser, svg.out.data(), static_cast<int>(svg.out.size()), 1), XML_STATUS_OK);
  XML_ParserFree(parser);

  EXPECT_EQ(reader.markers, 300);
  ASSERT_GT(reader.labels.size(), 10u);
  EXPECT_LT(reader.labels.size(), 300u);  // thinned where they would pile up
  EXPECT_NE(reader.characters.find("labels left out"), std::string::npos);
  EXPECT_NE(reader.characters.find("Label number 299"), std::string::npos);  // in the track's full list
  // Labels can collide only if they share a line, so they are grouped by their exact y.
  std::map<double, std::vector<Label>> rows;
  for (const Label& label : reader.labels) rows[label.y].push_back(label);
  for (auto& [y, row] : rows) {
    std::sort(row.begin(), row.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
    // Allows 6.4 units per character. After "Label number 7", with 14 characters, the next label
    // must start at least 89.6 units further right.
    for (std::size_t i = 1; i < row.size(); ++i)
      EXPECT_GE(row[i].x, row[i - 1].x + 6.4 * static_cast<double>(row[i - 1].text.size()))
          << "'" << row[i - 1].text << "' runs into '" << row[i].text << "' at y " << y;
  }
}

// A document placed twice has a band for each placement, each telling its
// own stretch and speed (not the first record's twice).
TEST(SvgOutput, EachPlacementOfADocumentTellsItsOwnStretch) {
  TempDir dir;
  // Builds a minimal sidecar with the given instance ID and one marker at frame 75 of a 25 fps
  // track, which is 3 s. That lies inside both source stretches used below.
  auto sidecar = [](const std::string& id) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
           "xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"><xmpMM:InstanceID>xmp.iid:" +
           id +
           "</xmpMM:InstanceID><xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Cues"
           "</xmpDM:trackName><xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq><rdf:li "
           "rdf:parseType=\"Resource\"><xmpDM:startTime>75</xmpDM:startTime><xmpDM:name>m</xmpDM:name></rdf:li>"
           "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  WriteFile(dir / "parent.xmp", sidecar("parent"));
  WriteFile(dir / "child.xmp", sidecar("child"));
  const std::string parent = (dir / "parent.xmp").string(), child = (dir / "child.xmp").string();
  // Ten seconds of source squeezed into six give 10 / 6, shown as 1.67. Working in place lets the
  // second placement join the first in the same parent.
  ASSERT_EQ(RunTool({"ingredient", "add", parent, child, "--to", "0+6s", "--from", "0+10s", "--reversed", "--in-place"})
                .status,
            0);
  ASSERT_EQ(RunTool({"ingredient", "add", parent, child, "--to", "20s", "--from", "2s+4s", "--in-place"}).status, 0);
  const RunResult svg = RunTool({"collect", parent, "--format", "svg"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(svg.out.find("source 0\u201310 s \u00b7 \u25c0 reversed \u00b7 1.67\u00d7 speed"), std::string::npos) << svg.out;
  // The stretch starts at 2 s and lasts 4 s, so it ends at 6 s. The < right after it shows that no
  // reversal or speed is carried over from the first placement.
  EXPECT_NE(svg.out.find("source 2\u20136 s<"), std::string::npos) << svg.out;
  const RunResult table = RunTool({"collect", parent});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("from 0.000s+10.000s  to 0.000s+6.000s  speed 1.67x"), std::string::npos) << table.out;
  // No target length was given, which the table prints as max; the line break straight after it
  // rules out a speed.
  EXPECT_NE(table.out.find("from 2.000s+4.000s  to 20.000s+max\n"), std::string::npos) << table.out;
}
