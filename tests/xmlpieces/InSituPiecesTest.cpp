// Packets above the in-place reader's whole-packet size are read in pieces,
// each a document of its own that starts with stand-ins for the elements
// still open. Read in pieces of any size (down to one byte: a cut before
// every start tag), a packet gives the events it gives read whole, or is
// given up (for expat to read) when it is given up read whole (and for
// nesting far too deep for a tree). Counts of
// child elements, where given, are the real ones; under the sanitizers a
// text or name read from a freed piece fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "parse/InSituXML.h"

namespace {

namespace fs = std::filesystem;

// Events as comparable strings, text runs joined, with the child counts the
// reader announced checked against those seen.
struct Recorder : xmptk::XMLEventSink {
  std::vector<std::string> events;
  std::string text;
  std::deque<xmptk::Namespace> namespaces;
  std::deque<xmptk::QName> names;
  std::vector<std::pair<long, long>> open;  // announced (-1: unknown), seen
  int miscounted = 0;
  int unknownCounts = 0;
  size_t deepest = 0;

  void Flush() {
    if (!text.empty()) events.push_back("T" + text);
    text.clear();
  }
  static std::string Expanded(const xmptk::QName* name, std::string_view local) {
    if (name == nullptr) return std::string(local);
    return name->ns->uri + "|" + name->local + "|" + name->ns->prefix;
  }
  void StartElement(const xmptk::QName* name, const xmptk::XMLAttribute* attrs, size_t count,
                    xmptk::ChildElements children) override {
    Flush();
    if (!open.empty()) ++open.back().second;
    open.emplace_back(children.Known() ? static_cast<long>(children.Count()) : -1, 0);
    deepest = std::max(deepest, open.size());
    unknownCounts += children.Known() ? 0 : 1;
    std::string event = "S" + Expanded(name, "?");
    for (size_t i = 0; i < count; ++i) {
      event += " " + Expanded(attrs[i].name, attrs[i].local) + "=" + std::string(attrs[i].value, attrs[i].length);
    }
    events.push_back(event);
  }
  void EndElement() override {
    Flush();
    events.push_back("E");
    if (open.back().first >= 0 && open.back().first != open.back().second) ++miscounted;
    open.pop_back();
  }
  void Text(const char* s, size_t length) override { text.append(s, length); }
  bool Failed() const override { return false; }
  bool WantsAttributeNames() const override { return true; }
  const xmptk::QName* Intern(std::string_view uri, std::string_view prefix, std::string_view local) override {
    namespaces.push_back(xmptk::Namespace{std::string(uri), std::string(prefix)});
    names.push_back(xmptk::QName{&namespaces.back(), std::string(local), std::string()});
    return &names.back();
  }
};

struct Reading {
  bool read = false;
  Recorder events;
};
Reading Whole(const std::string& packet) {
  Reading r;
  r.read = xmptk::ReadInSitu(packet, r.events);
  r.events.Flush();
  return r;
}
Reading InPieces(const std::string& packet, size_t pieceSize) {
  Reading r;
  r.read = xmptk::ReadInSituInPieces(packet, r.events, pieceSize);
  r.events.Flush();
  return r;
}

void ExpectSameReading(const std::string& packet, const std::string& what) {
  const Reading whole = Whole(packet);
  for (size_t pieceSize : {size_t(1), size_t(13), size_t(100), size_t(4096), size_t(65536), packet.size() / 3 + 1}) {
    // Large files in a few large pieces only: a piece costs a document.
    if (packet.size() > 100000 && pieceSize < 65536) continue;
    SCOPED_TRACE(what + ", pieces of " + std::to_string(pieceSize));
    const Reading pieces = InPieces(packet, pieceSize);
    // The stand-ins a piece starts with are bounded: nesting far deeper
    // than the tree builder takes (256) may be given up for expat to read.
    if (whole.read && !pieces.read && whole.events.deepest > 1000) continue;
    ASSERT_EQ(pieces.read, whole.read);
    if (!whole.read) continue;
    EXPECT_EQ(pieces.events.events, whole.events.events);
    EXPECT_EQ(pieces.events.miscounted, 0);
  }
}

const char* const kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
const char* const kTail = "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

std::string Packet(const std::string& body) { return kHead + body + kTail; }

TEST(InSituPieces, CorpusFilesReadAsWhole) {
  const fs::path corpus(QELCHRONO_CORPUS_DIR);
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "needs the shared corpus (QELCHRONO_CORPUS_DIR)";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".xmp" && ext != ".xml" && ext != ".rdf")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string packet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectSameReading(packet, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 50);
}

// Shapes around the cuts: texts before and after child elements (held
// back by the tree builder across a cut), white space that is an element's
// whole content, empty elements, attributes with '>' and references,
// namespaces declared deep and redeclared, and a processing instruction
// after the root element.
TEST(InSituPieces, ShapesAroundTheCutsReadAsWhole) {
  std::string markers;
  for (int i = 0; i < 40; ++i) {
    markers += "<rdf:li rdf:parseType=\"Resource\" xmlns:m" + std::to_string(i % 3) + "=\"urn:m:" +
               std::to_string(i) + "\"><m" + std::to_string(i % 3) + ":name a=\"1 &gt; 0 &amp; x>y\">n&lt;" +
               std::to_string(i) + "</m" + std::to_string(i % 3) + ":name><dc:empty/><dc:space>  </dc:space>"
               "<dc:t>&#x263A; text</dc:t></rdf:li>\n";
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"markers", Packet("<dc:list><rdf:Seq>" + markers + "</rdf:Seq></dc:list>")},
      {"text then element", Packet("<dc:mixed>some text<dc:inner>x</dc:inner> tail</dc:mixed>")},
      {"default namespace", Packet("<dc:s><rdf:Description xmlns=\"urn:d\"><a>1</a><b>2</b></rdf:Description></dc:s>")},
      {"pi after the root", Packet("<dc:a>1</dc:a><dc:b>2</dc:b>") + "<?other x?>\n"},
  };
  for (const auto& [what, packet] : cases) ExpectSameReading(packet, what);
}

// What the reader gives up read whole, it gives up in pieces: a second root
// element, an unbound prefix after a cut, a comment, a mismatched end tag,
// text after the root, a processing instruction inside the root.
TEST(InSituPieces, WhatIsGivenUpWholeIsGivenUpInPieces) {
  const std::vector<std::string> cases = {
      Packet("<dc:a>1</dc:a>") + "<second/>",
      Packet("<dc:a>1</dc:a><zz:b>2</zz:b>"),
      Packet("<dc:a>1</dc:a><!-- c --><dc:b>2</dc:b>"),
      Packet("<dc:a>1</dc:b><dc:c>2</dc:c>"),
      Packet("<dc:a>1</dc:a>") + "text",
      Packet("<dc:a>1<?pi x?></dc:a><dc:c>2</dc:c>"),
      Packet("<dc:a>1</dc:a><_/><dc:b/></dc:a>"),
      Packet("<dc:a>1</dc:a><dc:b x=\"1\" x=\"2\"/>"),
  };
  for (const std::string& packet : cases) {
    ASSERT_FALSE(Whole(packet).read) << packet;
    for (size_t pieceSize : {size_t(1), size_t(50), size_t(200)}) {
      EXPECT_FALSE(InPieces(packet, pieceSize).read) << packet << " in pieces of " << pieceSize;
    }
  }
}

// Elements still open where a piece ends come without a count of child
// elements (their children go on in the next piece); all others with theirs.
TEST(InSituPieces, ElementsAcrossCutsComeWithoutCounts) {
  std::string items;
  for (int i = 0; i < 1000; ++i) items += "<rdf:li>" + std::to_string(i) + "</rdf:li>";
  const std::string packet = Packet("<dc:list><rdf:Seq>" + items + "</rdf:Seq></dc:list>");
  const Reading pieces = InPieces(packet, 4096);
  ASSERT_TRUE(pieces.read);
  EXPECT_EQ(pieces.events.miscounted, 0);
  EXPECT_GE(pieces.events.unknownCounts, 3);  // x:xmpmeta ... rdf:Seq
  EXPECT_LE(pieces.events.unknownCounts, 6);
  EXPECT_EQ(Whole(packet).events.unknownCounts, 0);
}

}  // namespace
