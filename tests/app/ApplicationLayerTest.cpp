// The application layer the tool and Python share: media documents and
// their output rules, time texts at a document's rates, the one type
// filter, marker lists into tracks, and the one text check and XML escape.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <qelchrono/qelchrono.h>

#include "app/XmpText.h"

namespace {

using namespace qelchrono;
namespace fs = std::filesystem;

constexpr std::int64_t kTPS = XMPDocOpsTemporal::kTicksPerSecond;

// A packet with a title and no tracks, so a document read from it has a title to compare but an
// empty clock.
const std::string kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li>"
    "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// The process id keeps test processes that run side by side apart. Within one process every
// instance has the same path, so two must not be alive together: the first one destroyed would
// delete the other's files.
class TempFolder {
 public:
  TempFolder() : m_path(fs::temp_directory_path() / ("qelchrono-app-" + std::to_string(::getpid()))) {
    fs::create_directories(m_path);
  }
  ~TempFolder() { fs::remove_all(m_path); }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

TEST(MediaDocument, ReadsAndSavesBySidecarRules) {
  TempFolder dir;
  const fs::path sidecar = dir / "in.xmp";
  // The temporary stream is closed at the end of this statement, so the packet is on disk before
  // Open reads it.
  std::ofstream(sidecar) << kPacket;
  MediaDocument document = MediaDocument::Open(sidecar.string());
  EXPECT_TRUE(document.IsSidecar() && document.IsFile());
  EXPECT_TRUE(document.Clock().IsEmpty());
  EXPECT_EQ(XMPComposition(document.Meta()).Top().title, "T");
  // Output rules: the input only in place, no media file for a sidecar.
  EXPECT_EQ(document.OutputPath({"", true}), sidecar.string());
  // Three refusals: the input named as output without the in-place flag, no output at all, and a
  // media file name for a sidecar's metadata.
  EXPECT_THROW(document.OutputPath({sidecar.string(), false}), ArgumentError);
  EXPECT_THROW(document.OutputPath({"", false}), ArgumentError);
  EXPECT_THROW(document.OutputPath({(dir / "out.mp4").string(), false}), ArgumentError);
  document.Save((dir / "out.xmp").string());
  EXPECT_EQ(XMPComposition(MediaDocument::Open((dir / "out.xmp").string()).Meta()).Top().title, "T");
}

TEST(MediaDocument, ErrorsCarryTheirKind) {
  try {
    MediaDocument::Open("/no/such/file.xmp");
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.GetKind(), DocumentError::kInput);
    EXPECT_EQ(e.SystemError(), ENOENT);
  }
  try {
    // The packet breaks off inside a tag. The second argument is the label that the error message
    // must begin with.
    MediaDocument::FromBytes("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF", "broken");
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.GetKind(), DocumentError::kInput);
    EXPECT_NE(e.XmpError(), 0);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(std::string(e.what()).rfind("broken: malformed XMP", 0), 0u) << e.what();
  }
  // Bytes are never saved in place.
  EXPECT_THROW(MediaDocument::FromBytes(kPacket).OutputPath({"", true}), ArgumentError);
}

TEST(TimeText, TimecodeWithoutRateReadsAtTheDocumentsRates) {
  // The first rate is the track's, here absent, and the second the media's. At 25 frames a second,
  // 00:00:03:12 is 3 * 25 + 12 = 87 frames, or 3.48 s.
  const TimeTextRates media{std::nullopt, FrameRate{25, 1}};
  EXPECT_EQ(ParseTimeText("00:00:03:12", media).ticks, kTPS * 348 / 100);
  // A track that counts frames comes first; ticks count none.
  EXPECT_EQ(ParseTimeText("00:00:01:12", {FrameRate{24, 1}, FrameRate{25, 1}}).ticks, kTPS * 3 / 2);
  // A track rate equal to the ticks per second counts ticks, not frames, so the media's 25 is used
  // and the result is again 3.48 s.
  EXPECT_EQ(ParseTimeText("00:00:03:12", {FrameRate{kTPS, 1}, FrameRate{25, 1}}).ticks, kTPS * 348 / 100);
  // With neither rate the frames field has no meaning, so the text is refused rather than read at
  // a default.
  EXPECT_THROW(ParseTimeText("00:00:03:12", {}), TimeSyntaxError);
  // Texts with a rate of their own, or no timecode, ignore the document's.
  EXPECT_EQ(ParseTimeText("00:00:03:12@50", media).ticks, kTPS * 324 / 100);
  EXPECT_EQ(ParseTimeText("2.5", media).ticks, kTPS * 5 / 2);
  // The text after the plus sign is a duration, read at the same rate: 5 frames of 25 are a fifth
  // of a second.
  const TimeRange range = ParseTimeRange("00:00:01:00+00:00:00:05", media);
  EXPECT_EQ(range.start.ticks, kTPS);
  EXPECT_EQ(range.duration.ticks, kTPS / 5);
  // One timecode counter: the library's texts and the EDL's agree.
  EXPECT_EQ(FormatTimecode(ParseTimeArgument("01:00:00;00@30000/1001").ticks, FrameRate{30000, 1001}),
            "01:00:00;00");
}

TEST(CollectRequest, OneTypeRuleForEveryOutput) {
  CollectRequest request;
  // With no type list set, the filter is off and any type passes.
  EXPECT_TRUE(request.KeepsMarkerType("Anything"));
  // Blanks around a name are dropped and matching ignores case, but an empty item between commas
  // is an error.
  request.markerTypes = CollectRequest::ParseTypeList(" Chapter , Cue");
  EXPECT_EQ(request.markerTypes, (std::vector<std::string>{"Chapter", "Cue"}));
  EXPECT_TRUE(request.KeepsMarkerType("chapter"));
  EXPECT_TRUE(request.KeepsMarkerType("CUE"));
  EXPECT_FALSE(request.KeepsMarkerType("Comment"));
  EXPECT_THROW(CollectRequest::ParseTypeList("Chapter,,Cue"), ArgumentError);
  // An empty list keeps no marker at all.
  const CollectRequest none = CollectRequest::OnlyTypes(CollectRequest{}, {});
  EXPECT_EQ(none.options & (XMPTemporalMetadataCollector::kCollectBaseDocumentMarkers |
                            XMPTemporalMetadataCollector::kCollectNestedMarkers),
            0u);
  // Each name contributes its bits and the results are combined. 0x80 lies just above 0x7F, the
  // highest value that the collect tests use for all options.
  EXPECT_EQ(CollectRequest::ParseOptions("base-report,dag"), 0x41u);
  EXPECT_THROW(CollectRequest::ParseOptions("0x80"), ArgumentError);
}

TEST(MarkerList, TracksAtTheMediaRateWithoutMovingATime) {
  // At 24 frames a second, 1 s is frame 24 and 1.5 s is frame 36, but 0.02 s is 0.48 of a frame.
  const MarkerListInput list = ReadMarkerList(
      "name,type,startTime,duration\nA,Chapter,1s,0\nB,Chapter,1.5s,0\nC,Cue,0.02s,0\n", "m.csv");
  ASSERT_EQ(list.markers.size(), 3u);
  SXMPMeta meta;
  // The media rate is a preference: each track takes it, yet a time that falls between frames must
  // survive unchanged. The named rate, the first member, is binding, as the last check shows.
  WriteMarkerList(meta, list, MarkerWriteRates{std::nullopt, FrameRate{24, 1}});
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  std::vector<std::pair<std::string, std::int64_t>> tracks;
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) {
    std::string name;
    it->GetTrackName(&name);
    EXPECT_EQ(FrameRate({it->GetFrameRateNumerator(), it->GetFrameRateDenominator()}), (FrameRate{24, 1})) << name;
    for (const auto& [start, marker] : it->GetMarkers()) tracks.emplace_back(name, marker.GetStartTime());
  }
  // 0.02 s is no frame of 24: it keeps its ticks.
  EXPECT_EQ(tracks, (std::vector<std::pair<std::string, std::int64_t>>{
                        {"Chapter", kTPS}, {"Chapter", kTPS * 3 / 2}, {"Cue", kTPS / 50}}));
  // A named rate that would move a time is refused.
  SXMPMeta other;
  EXPECT_THROW(WriteMarkerList(other, list, MarkerWriteRates{FrameRate{24, 1}, std::nullopt}), ArgumentError);
}

TEST(MarkerList, TextsAreTakenWholeOrRefused) {
  // In turn: a control character XML 1.0 does not allow, a UTF-8 lead byte without its
  // continuation, and the noncharacter U+FFFF.
  for (const char* bad : {"name\n\"a\x01b\"\n", "name\n\"\xC3\"\n", "name\n\"\xEF\xBF\xBF\"\n"})
    EXPECT_THROW(ReadMarkerList(bad, "m.csv"), InputError) << bad;
  EXPECT_EQ(FirstXmpTextFault("tab\tand\nlines\r"), XmpTextFault::kNone);
  // The explicit length keeps the NUL in the string; built from the literal alone, it would end
  // after the first letter.
  EXPECT_EQ(FirstXmpTextFault(std::string("a\0b", 3)), XmpTextFault::kNul);
  EXPECT_EQ(FirstXmpTextFault("\x7F ok \xEF\xBF\xBD"), XmpTextFault::kNone);
}

TEST(XmlText, AnyTextGivesWellFormedXml) {
  // Unlike the marker list check, the escape never refuses a text: the control character turns
  // into a space, and the line feed becomes a character reference.
  EXPECT_EQ(XmlText("a<b>&\"c\"\x01\n"), "a&lt;b&gt;&amp;&quot;c&quot; &#10;");
  // U+FFFE, U+FFFF and the lone lead byte each come out as one U+FFFD.
  EXPECT_EQ(XmlText("\xEF\xBF\xBE\xEF\xBF\xBF\xC3"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
