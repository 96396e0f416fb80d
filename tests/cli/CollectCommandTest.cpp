// `collect`: the JSON it prints is the library's collection, record for
// record, on the sample and on XMP written by other programs; input may come
// from an embedded packet or standard input.

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <qelchrono/XMPTemporalMetadataCollector.h>

#include "CorpusLocation.h"
#include "ExifToolFixtures.h"
#include "ToolRunner.h"
#include "records/KeywordCodec.h"

using namespace cli_test;
using qelchrono::XMPTemporalMetadataCollector;
using qelchrono::XMPTemporalMetadataInfo;
using Info = XMPTemporalMetadataInfo;

namespace {

// Returns the field by value so that it can stand inside a comparison. The string starts empty, so
// a field the call leaves unwritten compares as empty text.
std::string F(const Info& info, Info::_infoFieldEnum f) {
  std::string s;
  info.GetMarkerField(&s, f);
  return s;
}

// The switch has no default, which lets a compiler warn about a form without a case. Such a value
// would give "?", which differs from the name of every form listed.
const char* FormText(Info::_infoFormEnum form) {
  switch (form) {
    case Info::kInfoForm_Marker: return "Marker";
    case Info::kInfoForm_MarkerReportback: return "MarkerReportback";
    case Info::kInfoForm_ComponentMetadataReportback: return "ComponentMetadataReportback";
  }
  return "?";
}

// Compares every key of one JSON line with the record, field by field.
void ExpectSameRecord(const nlohmann::json& j, std::int64_t key, const Info& info) {
  // at() throws for a missing key, so a key the tool leaves out fails the test instead of being
  // compared as null.
  EXPECT_EQ(j.at("form"), FormText(info.GetInfoForm()));
  EXPECT_EQ(j.at("key").get<std::int64_t>(), key);
  EXPECT_EQ(j.at("name"), F(info, Info::kInfoField_Name));
  EXPECT_EQ(j.at("comment"), F(info, Info::kInfoField_Comment));
  EXPECT_EQ(j.at("markerID"), F(info, Info::kInfoField_MarkerID));
  EXPECT_EQ(j.at("containingInstanceID"), F(info, Info::kInfoField_ReportedContainingInstanceID));
  EXPECT_EQ(j.at("trackName"), F(info, Info::kInfoField_ReportedTrackName));
  EXPECT_EQ(j.at("trackType"), F(info, Info::kInfoField_ReportedTrackType));
  // Times and rates are compared as 64-bit integers, exact to the tick, with no rounding through
  // floating point.
  EXPECT_EQ(j.at("startTime").get<std::int64_t>(), info.GetStartTime());
  EXPECT_EQ(j.at("startRateNum").get<std::int64_t>(), info.GetStartTimeFrameRateNumerator());
  EXPECT_EQ(j.at("startRateDen").get<std::int64_t>(), info.GetStartTimeFrameRateDenominator());
  EXPECT_EQ(j.at("duration").get<std::int64_t>(), info.GetDuration());
  EXPECT_EQ(j.at("durationRateNum").get<std::int64_t>(), info.GetDurationFrameRateNumerator());
  EXPECT_EQ(j.at("durationRateDen").get<std::int64_t>(), info.GetDurationFrameRateDenominator());
  EXPECT_EQ(j.at("clippedStart").get<std::int64_t>(), info.GetReportedClippedStartTime());
  EXPECT_EQ(j.at("clippedDuration").get<std::int64_t>(), info.GetReportedClippedDuration());
  EXPECT_EQ(j.at("partMapping"), F(info, Info::kInfoField_ReportedPartMapping));
  EXPECT_EQ(j.at("markerType"), F(info, Info::kInfoField_MarkerType));
  EXPECT_EQ(j.at("location"), F(info, Info::kInfoField_Location));
  EXPECT_EQ(j.at("target"), F(info, Info::kInfoField_Target));
  EXPECT_EQ(j.at("cuePointType"), F(info, Info::kInfoField_CuePointType));
  EXPECT_EQ(j.at("speaker"), F(info, Info::kInfoField_Speaker));
  EXPECT_EQ(j.at("probability"), F(info, Info::kInfoField_Probability));
  EXPECT_EQ(j.at("componentInstanceID"), F(info, Info::kInfoField_ComponentMetadataInstanceID));
  const auto& cues = info.GetCuePointParamList();
  // The sizes must agree before the loop indexes the JSON array by the library's count. ASSERT
  // leaves only this function; the caller goes on to its next record.
  ASSERT_EQ(j.at("cuePoints").size(), cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(j["cuePoints"][i][0], *cues[i].GetKeyPtr());
    EXPECT_EQ(j["cuePoints"][i][1], *cues[i].GetValuePtr());
  }
  // Keywords: the record's own, then those its cue points carry, decoded.
  std::vector<qelchrono::XMPKeywordData> kws = info.GetKeywords();
  // The order matters: the comparison below goes by position, so decoded keywords must follow the
  // record's own in cue point order. Cue points that are not keywords give no value and are passed
  // over.
  for (const auto& cue : cues)
    if (auto decoded = qelchrono::KeywordCodec::TryDecode(cue)) kws.push_back(*decoded);
  ASSERT_EQ(j.at("keywords").size(), kws.size());
  for (std::size_t i = 0; i < kws.size(); ++i) {
    const auto& k = j["keywords"][i];
    EXPECT_EQ(k.at("name"), kws[i].m_Name);
    EXPECT_EQ(k.at("payload"), kws[i].m_Extension.m_TagDescription.m_Payload);
    // Both sides are brought to unsigned 32 bits, so a color with its top bit set compares equal
    // whether or not the library's type is signed.
    EXPECT_EQ(k.at("color").get<std::uint32_t>(), static_cast<std::uint32_t>(kws[i].m_Extension.m_TagDescription.m_ARGBColor));
    EXPECT_EQ(k.at("index").get<std::uint32_t>(), static_cast<std::uint32_t>(kws[i].m_Extension.m_TagDescription.m_Index));
    EXPECT_EQ(k.at("id"), kws[i].m_ID);
  }
  // The checks above cover 24 plain keys plus cuePoints and keywords, 26 in all. A key added to
  // the output fails here until it is also compared above.
  EXPECT_EQ(j.size(), 26u) << "unexpected keys in " << j.dump();
}

// Runs the tool on a file, makes the same collection directly through the library, and compares
// the two record by record. The options, start and duration must mean the same as extraArgs;
// nothing here derives one from the other. With no extra arguments, the values passed must equal
// the tool's defaults.
void ExpectToolMatchesLibrary(const std::string& file, unsigned char options, std::int64_t start,
                              std::int64_t duration, const std::vector<std::string>& extraArgs) {
  SCOPED_TRACE(file);
  std::vector<std::string> args = {"collect", file, "--format", "json"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  RunResult r = RunTool(args);
  // Without a successful run there is no output to compare, so the helper stops and shows the
  // tool's error text.
  ASSERT_EQ(r.status, 0) << r.err;

  std::string text = ReadFile(file);
  SXMPMeta meta(text.data(), static_cast<XMP_StringLen>(text.size()));
  XMPTemporalMetadataCollector collector(options, meta, start, duration);
  const auto& records = collector.GetXMPTemporalMetadataInfoCollection();

  std::vector<std::string> lines = Lines(r.out);
  // Guards the indexing below: fewer lines than records would read past the end of the vector.
  ASSERT_EQ(lines.size(), records.size());
  std::size_t i = 0;
  for (const auto& [key, info] : records) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    // The records come in the library's own order, so this also checks that the tool prints them
    // in that order.
    ExpectSameRecord(nlohmann::json::parse(lines[i++]), key, info);
  }
}

}  // namespace

TEST(CollectCommand, JsonMatchesTheLibraryOnTheSample) {
  // No arguments are given, so this pins the tool's defaults: options 0x0F and a window from 0
  // without a practical end. In the next call "125f25" is 125 frames at 25 a second, which is the
  // 5 s given to the library.
  ExpectToolMatchesLibrary(SamplePath(), 0x0F, 0, INT64_MAX, {});
  // All options, and a window that clips: from 5 s for 20 s.
  ExpectToolMatchesLibrary(SamplePath(), 0x7F, 5 * 254016000000LL, 20 * 254016000000LL,
                           {"--options", "base-report,component-reports,base-markers,nested-markers,ignore-mask,"
                                         "normalize-reversed,dag",
                            "--start", "125f25", "--duration", "20s"});
  // A negative window counted backwards from its start, by number.
  ExpectToolMatchesLibrary(SamplePath(), 0x2F, 30 * 254016000000LL, -10 * 254016000000LL,
                           {"--options", "0x2F", "--start", "00:00:30:00@25", "--duration=-10s"});
}

TEST(CollectCommand, JsonMatchesTheLibraryOnFilesWrittenByExifTool) {
  QELCHRONO_SKIP_WITHOUT_EXIFTOOL();
  for (const auto& fixture : qelchrono_test_support::ExifToolFixtures()) {
    const std::string path = qelchrono_test_support::ExifToolFixturePath(fixture.name);
    ASSERT_FALSE(path.empty()) << "exiftool did not write " << fixture.name;
    ExpectToolMatchesLibrary(path, 0x0F, 0, INT64_MAX, {});
    // The same options as 0x7F, written in decimal, so this also covers a plain number as the
    // option value.
    ExpectToolMatchesLibrary(path, 0x7F, 0, INT64_MAX, {"--options", "127"});
  }
}

TEST(CollectCommand, JsonMatchesTheLibraryOnCorpusFiles) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path clients = std::filesystem::path(qelchrono_test_support::CorpusDir()) / "clients";
  int files = 0;
  // Expects one directory per program with its files directly inside. A plain file at the first
  // level would make the inner iterator throw.
  for (const auto& tool : std::filesystem::directory_iterator(clients))
    for (const auto& entry : std::filesystem::directory_iterator(tool.path())) {
      // The comparison is case-sensitive, so a file ending in .XMP is skipped here.
      if (entry.path().extension() != ".xmp") continue;
      ExpectToolMatchesLibrary(entry.path().string(), 0x0F, 0, INT64_MAX, {});
      ExpectToolMatchesLibrary(entry.path().string(), 0x7F, 0, INT64_MAX, {"--options", "127"});
      ++files;
    }
  // Keeps the test from passing after comparing nothing, for instance when the corpus folder is
  // nearly empty.
  EXPECT_GE(files, 10);
}

// A sidecar above 1 MiB and an output of several blocks
// (written 256 KiB at a time): every record whole and in order, on standard
// output as in a file; a marker type filter drops only the other markers;
// the same sidecar cut short is malformed XMP.
TEST(CollectCommand, LargeOutputsAreTheWholeCollection) {
  TempDir dir;
  std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
      "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Cues</xmpDM:trackName>"
      "<xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq>\n";
  constexpr int kMarkers = 6000;
  // At 25 frames a second, a start of i * 25 frames puts marker i at i seconds. Every third marker
  // is a Chapter, which gives 2000 of 6000. The quotes, accented letters and line break make the
  // JSON and CSV writers escape or quote their text.
  for (int i = 1; i <= kMarkers; ++i)
    packet += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>" + std::to_string(i * 25) +
              "</xmpDM:startTime><xmpDM:duration>50</xmpDM:duration><xmpDM:name>Marker \"" + std::to_string(i) +
              "\", \u00e9t\u00e9</xmpDM:name><xmpDM:type>" + (i % 3 ? "Cue" : "Chapter") +
              "</xmpDM:type><xmpDM:comment>line one\nline two</xmpDM:comment></rdf:li>\n";
  packet += "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
  const auto file = dir / "long.xmp";
  WriteFile(file, packet);
  // Checks the test's own premise: if the markers were made shorter or fewer, the input might no
  // longer exceed 1 MiB.
  ASSERT_GT(packet.size(), std::size_t{1} << 20);

  ExpectToolMatchesLibrary(file.string(), 0x0F, 0, INT64_MAX, {});
  for (const char* format : {"json", "csv"}) {
    SCOPED_TRACE(format);
    const RunResult toStdout = RunTool({"collect", file.string(), "--format", format});
    const RunResult toFile = RunTool({"collect", file.string(), "--format", format, "-o", (dir / "out").string()});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    // 2 << 18 is 524288 bytes, twice the 256 KiB block, so the output cannot fit in a single
    // block.
    EXPECT_GT(toStdout.out.size(), 2u << 18);  // at least two blocks
    EXPECT_EQ(ReadFile(dir / "out"), toStdout.out);
  }
  // The filter is given in lower case while the file says Chapter, so the match must ignore case.
  const RunResult chapters = RunTool({"collect", file.string(), "--format", "json", "--types", "chapter"});
  ASSERT_EQ(chapters.status, 0) << chapters.err;
  const std::vector<std::string> lines = Lines(chapters.out);
  // 6000 / 3 = 2000 chapters and one report make 2001 lines. The report is not a marker, so the
  // type filter leaves it in.
  ASSERT_EQ(lines.size(), 1u + kMarkers / 3);  // the document's report, then the chapters
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("form"), "ComponentMetadataReportback");
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(nlohmann::json::parse(lines[i]).at("markerType"), "Chapter") << lines[i];

  // The last 100 characters are exactly the closing tags from </rdf:Seq> on. Every marker is
  // therefore complete and just the enclosing elements stay open.
  WriteFile(dir / "cut.xmp", packet.substr(0, packet.size() - 100));
  const RunResult cut = RunTool({"collect", (dir / "cut.xmp").string(), "--format", "json"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("malformed XMP"), std::string::npos) << cut.err;
  // Nothing may be printed before the parse has failed, or a consumer would take part of a
  // collection for the whole.
  EXPECT_EQ(cut.out, "");
}

TEST(CollectCommand, EmbeddedPacketsAndStandardInputGiveTheSameRecords) {
  TempDir dir;
  const std::string sidecar = ReadFile(SamplePath());
  // A file of a format without a handler: its packet is found by scanning.
  const auto movie = dir / "clip.bin";
  // The length of 14 is needed because the literal starts with NUL bytes: 4 bytes, then 8 letters,
  // then 2 bytes that are not valid UTF-8. With the filler behind the packet, the scan must find
  // both its start and its end.
  WriteFile(movie, std::string("\0\0\0\x14" "junkjunk\xFF\xFE", 14) + sidecar + std::string(4096, '\x7F'));
  RunResult fromSidecar = RunTool({"collect", SamplePath(), "--format", "json"});
  RunResult fromMovie = RunTool({"collect", movie.string(), "--format", "json"});
  // "-" names standard input, and the second argument of RunTool is the text fed to it.
  RunResult fromStdin = RunTool({"collect", "-", "--format", "json"}, sidecar);
  ASSERT_EQ(fromSidecar.status, 0) << fromSidecar.err;
  EXPECT_EQ(fromMovie.status, 0) << fromMovie.err;
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  // Whole outputs are compared, so a record that depended on where the packet came from, such as
  // one naming its file, would fail here.
  EXPECT_EQ(fromMovie.out, fromSidecar.out);
  EXPECT_EQ(fromStdin.out, fromSidecar.out);
}

TEST(CollectCommand, NegativeTimesInBothSpellings) {
  // A separate "-2s" looks like an option, so the parser must take it as the value of --start and
  // give the same output as the glued form.
  RunResult glued = RunTool({"collect", SamplePath(), "--format", "json", "--start=-2s"});
  RunResult apart = RunTool({"collect", SamplePath(), "--format", "json", "--start", "-2s"});
  ASSERT_EQ(glued.status, 0) << glued.err;
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(glued.out, apart.out);
  auto first = nlohmann::json::parse(Lines(glued.out).at(0));
  // The window may begin before time 0: the first record reports the start as -2 s and is not
  // clamped to 0.
  EXPECT_EQ(first.at("clippedStart").get<std::int64_t>(), -2 * 254016000000LL);
}

TEST(CollectCommand, TextFormatsCarryTheMarkers) {
  RunResult table = RunTool({"collect", SamplePath()});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Base Document"), std::string::npos);
  // Finding this name shows that the table includes markers from nested documents, not just the
  // base document's own.
  EXPECT_NE(table.out.find("Lighthouse"), std::string::npos);  // two levels down

  RunResult vtt = RunTool({"collect", SamplePath(), "--format", "webvtt"});
  ASSERT_EQ(vtt.status, 0) << vtt.err;
  // A match at position 0 means that the signature line comes first, with nothing before it.
  EXPECT_EQ(vtt.out.rfind("WEBVTT\n", 0), 0u);
  EXPECT_NE(vtt.out.find("00:00:08.000 --> "), std::string::npos);  // "The surf"

  // This format carries a time base for each entry, so a start can be written as a frame number: 8
  // s * 25 = 200.
  RunResult ff = RunTool({"collect", SamplePath(), "--format", "ffmetadata"});
  ASSERT_EQ(ff.status, 0) << ff.err;
  EXPECT_EQ(ff.out.rfind(";FFMETADATA1\n", 0), 0u);
  // "The surf" at 8 s of the 25 fps chapters track, frame-exact: frame 200.
  EXPECT_NE(ff.out.find("TIMEBASE=1/25\nSTART=200\n"), std::string::npos) << ff.out;

  RunResult chapters = RunTool({"collect", SamplePath(), "--format", "chapters"});
  ASSERT_EQ(chapters.status, 0) << chapters.err;
  // The list must open with an entry at 00:00, and times are written as minutes and seconds.
  EXPECT_EQ(chapters.out.rfind("00:00 ", 0), 0u) << chapters.out;
  EXPECT_NE(chapters.out.find("\n00:28 Ana's story\n"), std::string::npos) << chapters.out;

  RunResult csv = RunTool({"collect", SamplePath(), "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("form,key,name,comment,markerID,", 0), 0u);
}

// Drop-frame timecode without "@rate" reads at the document's own NTSC rate
// in every option that takes one; the check made before any file is read
// does not refuse it for want of that rate.
TEST(CollectCommand, DropFrameTimecodeWithoutRateReadsAtTheDocumentsRate) {
  TempDir dir;
  const auto file = dir / "ntsc.xmp";
  WriteFile(file,
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
            "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Cues</xmpDM:trackName>"
            "<xmpDM:frameRate>f30000s1001</xmpDM:frameRate><xmpDM:markers><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
            "<xmpDM:startTime>0</xmpDM:startTime><xmpDM:name>a</xmpDM:name></rdf:li></rdf:Seq></xmpDM:markers>"
            "</rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>");
  // Written out as a number, so the expected ticks do not come from the library under test.
  constexpr std::int64_t kTps = 254016000000;
  // Drop-frame counting skips numbers 00 and 01 at each minute not divisible by ten. So
  // 00:00:03;12 is 3 * 30 + 12 = 102 frames, and 00:01:00;02 is 60 * 30 + 2 - 2 = 1800. For the
  // same reason 00:01:00;00 names no frame and is refused.
  const struct {
    const char* start;
    int status;
    std::int64_t frames;  // at 30000/1001
    const char* error;
  } cases[] = {
      {"00:00:03;12", 0, 102, ""},
      {"00:01:00;02", 0, 1800, ""},
      {"-00:01:00;02", 0, -1800, ""},
      {"00:01:00;00", 1, 0, "does not exist in drop-frame timecode"},
      {"00;00:03:12", 1, 0, "may only stand before the frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // The glued form is used because one of the starts begins with a minus sign.
    const RunResult run = RunTool({"collect", file.string(), "--format", "json", std::string("--start=") + c.start});
    ASSERT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
      // A refused time leaves no record to parse, so the tick check below is skipped.
      continue;
    }
    // Multiplying before dividing keeps the result exact: one frame is 8475667200 ticks, so 102
    // frames are 864518054400. The largest product here, for 1800 frames, is about 4.6e17 and fits
    // in 64 bits.
    EXPECT_EQ(nlohmann::json::parse(Lines(run.out).at(0)).at("clippedStart").get<std::int64_t>(),
              c.frames * 1001 * kTps / 30000);
  }
  // The file serves as both parent and ingredient, so both times read at 30000/1001. The result
  // goes to a new file, which the list command then reads back.
  const RunResult add = RunTool({"ingredient", "add", file.string(), file.string(), "--to", "00:01:00;02+2s",
                                 "--from", "00:00:01;00", "-o", (dir / "parent.xmp").string()});
  ASSERT_EQ(add.status, 0) << add.err;
  const RunResult list = RunTool({"ingredient", "list", (dir / "parent.xmp").string(), "--format", "json"});
  ASSERT_EQ(list.status, 0) << list.err;
  const auto ingredient = nlohmann::json::parse(Lines(list.out).at(0));
  // The start before "+2s" is the same 1800 frames as in the table above; the duration is in
  // seconds and needs no rate.
  EXPECT_EQ(ingredient.at("to").at("start").get<std::int64_t>(), 1800 * 1001 * kTps / 30000);
  // One second of timecode is 30 counted frames, which last 1.001 s, slightly more than a real
  // second.
  EXPECT_EQ(ingredient.at("from").at("start").get<std::int64_t>(), 30 * 1001 * kTps / 30000);
}
