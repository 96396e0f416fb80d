// Native chapters (ID3 CHAP/CTOC, MP4/MOV chapter tracks and chpl, Matroska
// Chapters) in files ffmpeg makes at test time: what we read equals what
// ffprobe reads; what we write ffprobe, mutagen and ExifTool read back, with
// the media decoding as before; bad lists and hostile files give errors.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <qelmedia/Chapters.h>
#include <qelmedia/MediaClock.h>
#include <qelmedia/MediaFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::ShellQuote;
using cli_test::TempDir;
using cli_test::WriteFile;
using qelmedia::NativeChapter;
using qelmedia::Rational;

// Puts a time in lowest terms, so that equal times print alike in Show: R(500, 1000) is 1/2 and
// R(0, 1000) is 0/1. The gcd is 0 only for 0/0, which is then left as it is.
Rational R(std::int64_t n, std::int64_t d) {
  std::int64_t g = std::gcd(n, d);
  if (g == 0) g = 1;
  return {n / g, d / g};
}

// Turns a list into one line per chapter, such as 0/1-1/2 'Intro', so that lists compare exactly,
// without rounding, and a failure prints both readably. Fractions are not reduced here, so both
// sides must come in lowest terms.
std::string Show(const std::vector<NativeChapter>& chapters) {
  std::string out;
  for (const auto& c : chapters)
    out += std::to_string(c.start.numerator) + "/" + std::to_string(c.start.denominator) + "-" +
           std::to_string(c.end.numerator) + "/" + std::to_string(c.end.denominator) + " '" + c.title + "'\n";
  return out;
}

// ffprobe's chapters, exact: start and end times its time base.
std::vector<NativeChapter> ProbeChapters(const fs::path& file) {
  media_test::ShellResult r = media_test::Shell("ffprobe -v error -show_chapters -of json " + ShellQuote(file.string()));
  std::vector<NativeChapter> chapters;
  // Parsing without exceptions gives a discarded value on bad output, for which contains is false,
  // so a failed ffprobe ends in an empty list.
  nlohmann::json parsed = nlohmann::json::parse(r.out, nullptr, false);
  if (!r.ok || !parsed.contains("chapters")) return chapters;
  for (const auto& c : parsed["chapters"]) {
    const std::string base = c["time_base"];
    // The time base is text such as 1/1000; with it a start of 500 becomes R(500 * 1, 1000), which
    // is 1/2.
    const std::int64_t num = std::stoll(base.substr(0, base.find('/')));
    const std::int64_t den = std::stoll(base.substr(base.find('/') + 1));
    NativeChapter chapter{R(c["start"].get<std::int64_t>() * num, den), R(c["end"].get<std::int64_t>() * num, den),
                          c.contains("tags") && c["tags"].contains("title") ? c["tags"]["title"].get<std::string>() : ""};
    chapters.push_back(chapter);
  }
  return chapters;
}

// Writes the list as an ffmetadata file in milliseconds: 6/5 becomes 6 * 1000 / 5 = 1200. Integer
// division drops fractions of a millisecond, and titles go in unescaped, so callers keep to whole
// milliseconds and to titles without =, ;, #, a backslash or a line break.
std::string Ffmetadata(const std::vector<NativeChapter>& chapters) {
  std::string text = ";FFMETADATA1\n";
  for (const auto& c : chapters)
    text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(c.start.numerator * 1000 / c.start.denominator) +
            "\nEND=" + std::to_string(c.end.numerator * 1000 / c.end.denominator) + "\ntitle=" + c.title + "\n";
  return text;
}

// The shared reference list: three chapters without gaps over 0 to 2 s, the length of the
// generated media, with whole-millisecond times and non-ASCII characters in one title.
const std::vector<NativeChapter>& MadeChapters() {
  static const std::vector<NativeChapter> chapters = {
      {R(0, 1), R(1, 2), "Intro"}, {R(1, 2), R(6, 5), "Middle \xE2\x80\x93 \xC3\xBC"}, {R(6, 5), R(2, 1), "End"}};
  return chapters;
}

// One container to test. The name also selects exceptions in the tests and names the test
// instances; the ffmpeg arguments refer to input 0, the video pattern, and input 1, the tone.
struct ChapterKind {
  const char* name;
  const char* extension;
  const char* ffmpegArgs;
};
// googletest finds this overload by argument-dependent lookup and prints the name rather than the
// struct's raw bytes.
void PrintTo(const ChapterKind& kind, std::ostream* os) { *os << kind.name; }

const ChapterKind kMp3{"mp3", "mp3", "-map 1:a -c:a libmp3lame"};
const ChapterKind kM4a{"m4a", "m4a", "-map 1:a -c:a aac"};
const ChapterKind kMp4{"mp4", "mp4", "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest"};
const ChapterKind kMp4Faststart{"mp4_faststart", "mp4",
                                "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest -movflags +faststart"};
const ChapterKind kMov{"mov", "mov", "-map 0:v -map 1:a -c:v mpeg4 -c:a pcm_s16le -shortest"};
const ChapterKind kMkv{"mkv", "mkv", "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest"};

// A file with `chapters` (none: without chapters), made by ffmpeg.
bool MakeChapteredMedia(const ChapterKind& kind, const fs::path& path, const std::vector<NativeChapter>* chapters) {
  // The chapter file becomes input 2, after the video and the tone, which is why -map_chapters
  // names 2; -1 tells ffmpeg to write no chapters at all.
  std::string input, map;
  if (chapters) {
    WriteFile(path.string() + ".ffmeta", Ffmetadata(*chapters));
    input = " -i " + ShellQuote(path.string() + ".ffmeta");
    map = " -map_chapters 2";
  } else {
    map = " -map_chapters -1";
  }
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=2 "
                              "-f lavfi -i sine=frequency=440:duration=2" + input + map + " " + kind.ffmpegArgs + " " +
                              ShellQuote(path.string());
  return media_test::Shell(command).ok && fs::exists(path);
}

// A small XMP packet with one Chapter track of the given markers (ms).
std::string ChapterPacket(const std::vector<NativeChapter>& chapters) {
  // The track's frame rate f1000 makes one unit a millisecond, so start and length are written as
  // plain millisecond counts: 3/10 to 1013/1000 gives start 300 and duration 713. Titles are
  // inserted without XML escaping.
  std::string markers;
  for (const auto& c : chapters) {
    const std::int64_t start = c.start.numerator * 1000 / c.start.denominator;
    const std::int64_t end = c.end.numerator * 1000 / c.end.denominator;
    markers += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:name>" + c.title + "</xmpDM:name><xmpDM:startTime>" +
               std::to_string(start) + "</xmpDM:startTime><xmpDM:duration>" + std::to_string(end - start) +
               "</xmpDM:duration><xmpDM:type>Chapter</xmpDM:type></rdf:li>";
  }
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"><xmpDM:Tracks>"
         "<rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Chapters</xmpDM:trackName>"
         "<xmpDM:trackType>Chapter</xmpDM:trackType><xmpDM:frameRate>f1000</xmpDM:frameRate><xmpDM:markers><rdf:Seq>" +
         markers + "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Rewrites the file onto itself with a packet and a native list made from the same chapters. An
// empty list is still a given list and asks for the removal of the chapters there are.
void WriteWithChapters(const fs::path& file, const std::vector<NativeChapter>& chapters) {
  qelmedia::WriteOptions options;
  options.chapters = chapters;
  qelmedia::WriteXmpPacket(file.string(), ChapterPacket(chapters), file.string(), options);
}

// mutagen's view of the ID3 chapter frames: "id start end title" lines, then
// "toc flags children" lines.
std::string MutagenChapters(const fs::path& file) {
  // Sorting by start makes the lines independent of the order of the frames in the tag; a chapter
  // without TIT2 prints an empty title.
  const std::string script =
      "import sys\n"
      "from mutagen.id3 import ID3\n"
      "t = ID3(sys.argv[1])\n"
      "for f in sorted(t.getall('CHAP'), key=lambda f: f.start_time):\n"
      "    print(f.element_id, f.start_time, f.end_time, f.sub_frames['TIT2'].text[0] if 'TIT2' in f.sub_frames else '')\n"
      "for f in t.getall('CTOC'):\n"
      "    print('toc', f.element_id, int(f.flags), ','.join(f.child_element_ids))\n";
  return media_test::Shell("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file.string())).out;
}

bool HaveMutagen() { return media_test::Shell("/usr/bin/python3 -c 'import mutagen'").ok; }

// ffprobe prints one line per stream, so counting newlines counts streams; -1 marks a failed run
// and cannot pass for a count.
int StreamCount(const fs::path& file) {
  media_test::ShellResult r =
      media_test::Shell("ffprobe -v error -show_entries stream=index -of csv=p=0 " + ShellQuote(file.string()));
  return r.ok ? static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')) : -1;
}

// --- reading what ffmpeg wrote ---

class ChaptersReadFromFfmpeg : public ::testing::TestWithParam<ChapterKind> {};

// Compares our reading with ffprobe's and also with the list that went in, so a mistake shared by
// both readers would show as well.
TEST_P(ChaptersReadFromFfmpeg, EqualFfprobe) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  const ChapterKind& kind = GetParam();
  TempDir dir;
  const fs::path file = dir / (std::string("c.") + kind.extension);
  ASSERT_TRUE(MakeChapteredMedia(kind, file, &MadeChapters()));
  const std::vector<NativeChapter> probed = ProbeChapters(file);
  // Checked first, since two empty lists would compare equal and hide a failed probe.
  ASSERT_EQ(probed.size(), 3u);
  qelmedia::NativeChapterRead read = qelmedia::ReadNativeChapters(file.string());
  EXPECT_EQ(Show(read.chapters), Show(probed));
  EXPECT_EQ(Show(read.chapters), Show(MadeChapters()));
  // The same from bytes in memory.
  EXPECT_EQ(Show(qelmedia::ReadNativeChaptersFromBytes(ReadFile(file)).chapters), Show(probed));

  // ffmpeg's own metadata file of it reads the same (for MP3 ffmpeg moves
  // the chapters by the stream's start, its encoder delay).
  const fs::path meta = dir / "meta.txt";
  ASSERT_TRUE(media_test::Shell("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(file.string()) +
                                " -f ffmetadata " + ShellQuote(meta.string()))
                  .ok);
  if (kind.name != std::string("mp3")) {
    EXPECT_EQ(Show(qelmedia::ParseFfmetadataChapters(ReadFile(meta), meta.string())), Show(probed));
  }

  // A file without chapters reads as none.
  const fs::path plain = dir / (std::string("plain.") + kind.extension);
  // With no list given ffmpeg writes no chapters, and the reader must report an empty list and no
  // placement rather than throw.
  ASSERT_TRUE(MakeChapteredMedia(kind, plain, nullptr));
  EXPECT_TRUE(qelmedia::ReadNativeChapters(plain.string()).chapters.empty());
  EXPECT_EQ(qelmedia::ReadNativeChapters(plain.string()).placement, qelmedia::ChapterPlacement::kNone);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChaptersReadFromFfmpeg, ::testing::Values(kMp3, kM4a, kMp4, kMov, kMkv),
                         [](const auto& param) { return std::string(param.param.name); });

// ID3 chapters written by another program: mutagen, as ID3v2.3 with
// UTF-16 titles and as ID3v2.4, the table of contents listing them out of
// time order and nesting a second table.
TEST(ChaptersReadFromMutagen, Id3v23AndV24) {
  if (!media_test::HaveProgram("ffmpeg") || !HaveMutagen()) GTEST_SKIP() << "needs ffmpeg and python3-mutagen";
  TempDir dir;
  for (int version : {3, 4}) {
    const fs::path file = dir / ("m" + std::to_string(version) + ".mp3");
    ASSERT_TRUE(MakeChapteredMedia(kMp3, file, nullptr));
    // The top table lists b before the nested table that holds a, and b starts at 700 ms while a
    // starts at 0. Reading in table order would give b first, so the expected order shows the sort
    // by start.
    const std::string script =
        "import sys\n"
        "from mutagen.id3 import ID3, CHAP, CTOC, TIT2, CTOCFlags, Encoding\n"
        "t = ID3(sys.argv[1])\n"
        "t.add(CTOC(element_id='top', flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=['b', 'sub']))\n"
        "t.add(CTOC(element_id='sub', flags=CTOCFlags.ORDERED, child_element_ids=['a']))\n"
        "t.add(CHAP(element_id='a', start_time=0, end_time=700, sub_frames=[TIT2(encoding=Encoding.UTF16, "
        "text=['\\u00c9t\\u00e9 \\U0001F600'])]))\n"
        "t.add(CHAP(element_id='b', start_time=700, end_time=1900, sub_frames=[TIT2(encoding=Encoding.LATIN1, "
        "text=['Caf\\u00e9'])]))\n"
        "t.save(v2_version=int(sys.argv[2]))\n";
    ASSERT_TRUE(media_test::Shell("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file.string()) + " " +
                                  std::to_string(version))
                    .ok);
    // 700 ms is 7/10 s and 1900 ms is 19/10 s; whatever encoding the tag uses, titles come back as
    // UTF-8.
    const std::vector<NativeChapter> expected = {{R(0, 1), R(7, 10), "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80"},
                                                 {R(7, 10), R(19, 10), "Caf\xC3\xA9"}};
    EXPECT_EQ(Show(qelmedia::ReadNativeChapters(file.string()).chapters), Show(expected)) << version;
    if (media_test::HaveProgram("ffprobe")) {
      // ffprobe lists them in the tag's frame order; ours are sorted by start.
      std::vector<NativeChapter> probed = ProbeChapters(file);
      // Cross-multiplying compares the fractions exactly; it is valid because the denominators are
      // positive.
      std::sort(probed.begin(), probed.end(), [](const NativeChapter& a, const NativeChapter& b) {
        return a.start.numerator * b.start.denominator < b.start.numerator * a.start.denominator;
      });
      EXPECT_EQ(Show(probed), Show(expected)) << version;
    }
  }
}

// --- writing ---

class ChaptersWritten : public ::testing::TestWithParam<ChapterKind> {};

// Runs one file through three writes, with four chapters, then two, then none, and checks each
// outcome with ffprobe and against the frame hashes taken before the first write.
TEST_P(ChaptersWritten, PeersReadThemAndTheMediaIsUnchanged) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  const ChapterKind& kind = GetParam();
  TempDir dir;
  const fs::path file = dir / (std::string("c.") + kind.extension);
  ASSERT_TRUE(MakeChapteredMedia(kind, file, &MadeChapters()));
  const std::string hashes = media_test::FrameHashes(file);
  // In MP4 and MOV the chapter track counts as a stream, and ffmpeg has already made one, so the
  // number must stay as it is when ours takes its place.
  const int streams = StreamCount(file);

  // Four new chapters replace ffmpeg's three; times in milliseconds, the
  // second one's start not a whole 1/25 s.
  const std::vector<NativeChapter> first = {{R(0, 1), R(3, 10), "Opening"},
                                            {R(3, 10), R(1013, 1000), "Caf\xC3\xA9 \xE2\x98\x95"},
                                            {R(1013, 1000), R(3, 2), "Three"},
                                            {R(3, 2), R(2, 1), "Last one"}};
  WriteWithChapters(file, first);
  EXPECT_EQ(Show(ProbeChapters(file)), Show(first));
  EXPECT_EQ(Show(qelmedia::ReadNativeChapters(file.string()).chapters), Show(first));
  EXPECT_EQ(media_test::FrameHashes(file), hashes);
  EXPECT_EQ(StreamCount(file), streams) << "the old chapter track is replaced, not added beside";

  // ExifTool reads the XMP written with them.
  if (media_test::HaveProgram("exiftool")) {
    nlohmann::json tracks = media_test::ExifToolTracks(file);
    ASSERT_TRUE(tracks.is_array());
    ASSERT_EQ(tracks[0]["Markers"].size(), first.size());
    EXPECT_EQ(tracks[0]["Markers"][1]["Name"], first[1].title);
  }
  if (kind.name == std::string("mp3") && HaveMutagen()) {
    // Our element IDs run from ch0 upwards; the table's flags value 3 is top-level (2) plus
    // ordered (1).
    EXPECT_EQ(MutagenChapters(file),
              "ch0 0 300 Opening\nch1 300 1013 Caf\xC3\xA9 \xE2\x98\x95\nch2 1013 1500 Three\nch3 1500 2000 Last one\n"
              "toc toc 3 ch0,ch1,ch2,ch3\n");
  }

  // A second write of a list of the same size fits the room the first one
  // left: the file is updated in place.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::vector<NativeChapter> second = {{R(0, 1), R(1, 1), "Part A"}, {R(1, 1), R(2, 1), "Part B"}};
  WriteWithChapters(file, second);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A file written anew and renamed into place would have another inode; the equal size shows that
  // the room no longer needed stayed in the file.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(Show(ProbeChapters(file)), Show(second));
  EXPECT_EQ(media_test::FrameHashes(file), hashes);
  EXPECT_EQ(StreamCount(file), streams);

  // An empty list removes them.
  WriteWithChapters(file, {});
  EXPECT_TRUE(ProbeChapters(file).empty());
  EXPECT_TRUE(qelmedia::ReadNativeChapters(file.string()).chapters.empty());
  EXPECT_EQ(media_test::FrameHashes(file), hashes);
}

// Here the output is another file, so nothing can be updated in place, and the media starts
// without any chapter structure to reuse.
TEST_P(ChaptersWritten, IntoAFileWithoutChapters) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  const ChapterKind& kind = GetParam();
  TempDir dir;
  const fs::path file = dir / (std::string("plain.") + kind.extension);
  ASSERT_TRUE(MakeChapteredMedia(kind, file, nullptr));
  const std::string hashes = media_test::FrameHashes(file);
  const int streams = StreamCount(file);
  // Frame-exact times at 25 fps: 12/25 s is 480 ms.
  const std::vector<NativeChapter> chapters = {{R(0, 1), R(12, 25), "One"}, {R(12, 25), R(2, 1), "Two"}};
  const fs::path out = dir / (std::string("out.") + kind.extension);
  qelmedia::WriteOptions options;
  options.chapters = chapters;
  qelmedia::WriteXmpPacket(file.string(), ChapterPacket(chapters), out.string(), options);
  EXPECT_EQ(Show(ProbeChapters(out)), Show(chapters));
  EXPECT_EQ(Show(qelmedia::ReadNativeChapters(out.string()).chapters), Show(chapters));
  EXPECT_EQ(media_test::FrameHashes(out), hashes);
  // MP3 keeps chapters in its ID3 tag and gains no stream; the MP4 family gains one track for the
  // titles.
  if (kind.name != std::string("mp3")) {
    EXPECT_EQ(StreamCount(out), streams + 1);
  }
}

// Top-level box types of an ISO file, in order.
std::string TopBoxes(const std::string& bytes) {
  std::string types;
  // Each box starts with a 32-bit big-endian size, which counts its 8 header bytes, and a
  // four-letter type. The casts to unsigned bytes keep a byte such as 0xFF from being extended as
  // a negative number.
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    const std::uint64_t size = (std::uint64_t(std::uint8_t(bytes[at])) << 24) | (std::uint8_t(bytes[at + 1]) << 16) |
                               (std::uint8_t(bytes[at + 2]) << 8) | std::uint8_t(bytes[at + 3]);
    types += bytes.substr(at + 4, 4) + " ";
    // Size 0 (up to the end of the file) and 1 (a 64-bit size follows) cannot be stepped over
    // here, and adding 0 would loop for ever; the type is still listed.
    if (size < 8) break;
    at += size;
  }
  return types;
}

// Follows the box layout over two writes. The first puts the chapter data in an mdat of its own
// near moov; the second finds a foreign box in between and must leave that box alone.
TEST(ChaptersWrittenAgain, ChapterDataLeftAwayFromMoovBecomesFree) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  const fs::path file = dir / "c.mp4";
  ASSERT_TRUE(MakeChapteredMedia(kMp4, file, &MadeChapters()));
  const std::string hashes = media_test::FrameHashes(file);
  WriteWithChapters(file, MadeChapters());
  std::string bytes = ReadFile(file);
  // The XMP's uuid box goes between the media and a last moov.
  EXPECT_EQ(TopBoxes(bytes), "ftyp free mdat mdat uuid moov ");
  // Another writer puts a box between the chapter data and moov.
  bytes.insert(bytes.find("moov") - 4, std::string("\0\0\0\x10skip", 8) + std::string(8, '\0'));
  // The inserted box is 16 bytes, 8 of header and 8 of zeros. It goes in four bytes ahead of the
  // letters moov because a box's size precedes its type, and since the media lies before it, the
  // media's offsets still hold.
  WriteFile(file, bytes);
  const std::vector<NativeChapter> chapters = {{R(0, 1), R(2, 1), "Whole"}};
  WriteWithChapters(file, chapters);
  // The old chapter mdat is turned into free where it stands, and the new chapter data goes into a
  // fresh mdat right before moov, behind the foreign box.
  EXPECT_EQ(TopBoxes(ReadFile(file)), "ftyp free mdat free uuid skip mdat moov ");
  EXPECT_EQ(Show(ProbeChapters(file)), Show(chapters));
  EXPECT_EQ(media_test::FrameHashes(file), hashes);
}

// MP4/MOV chapters last until the next one starts: a first chapter after 0
// is preceded by an untitled one, a gap belongs to the chapter before it.
// ID3 chapters keep their own starts and ends.
TEST(ChaptersWrittenAgain, GapsInTheList) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  const std::vector<NativeChapter> chapters = {{R(1, 2), R(1, 1), "A"}, {R(3, 2), R(2, 1), "B"}};
  for (const ChapterKind& kind : {kMp3, kMp4}) {
    const fs::path file = dir / (std::string("c.") + kind.extension);
    ASSERT_TRUE(MakeChapteredMedia(kind, file, nullptr));
    WriteWithChapters(file, chapters);
    const std::string read = Show(qelmedia::ReadNativeChapters(file.string()).chapters);
    EXPECT_EQ(Show(ProbeChapters(file)), read) << kind.name;
    // In the MP4 an untitled chapter covers 0 to 1/2 and A is stretched from 1/1 to 3/2, where B
    // starts; the MP3 gives the list back unchanged.
    EXPECT_EQ(read, kind.name == std::string("mp3") ? Show(chapters) : "0/1-1/2 ''\n1/2-3/2 'A'\n3/2-2/1 'B'\n");
  }
}

// The faststart kind joins the list for writing, because there moov stands ahead of the media and
// has it in the way when it grows. Matroska serves only as a source to read and is not in this
// list.
INSTANTIATE_TEST_SUITE_P(Kinds, ChaptersWritten, ::testing::Values(kMp3, kM4a, kMp4, kMp4Faststart, kMov),
                         [](const auto& param) { return std::string(param.param.name); });

// --- the tool ---

// The media's length as the chapter list ends it: to the millisecond.
Rational MediaEnd(const fs::path& file) {
  const qelmedia::MediaClock clock = qelmedia::ReadMediaClock(file.string());
  if (!clock.duration) return R(0, 1);
  // Adding half the denominator rounds to the nearest millisecond: 96241/48000 s gives (96241000 +
  // 24000) / 48000 = 2005 ms, which R turns into 401/200.
  const std::int64_t ms = (clock.duration->numerator * 1000 + clock.duration->denominator / 2) / clock.duration->denominator;
  return R(ms, 1000);
}

class ChaptersCommand : public ::testing::TestWithParam<ChapterKind> {};

// Drives the whole tool: sets markers from JSON, reads the chapters back with other programs, then
// uses the results as sources for further runs. The original file is never written in place, so it
// can serve as the comparison throughout.
TEST_P(ChaptersCommand, MarkersSetNativeChaptersKeepsContainerAndXmpInStep) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffmpeg";
  const ChapterKind& kind = GetParam();
  const std::string ext = std::string(".") + kind.extension;
  TempDir dir;
  const fs::path original = dir / ("c" + ext);
  ASSERT_TRUE(MakeChapteredMedia(kind, original, &MadeChapters()));
  const std::string hashes = media_test::FrameHashes(original);
  // Chapter markers without lengths, and a cue the chapters leave out.
  WriteFile(dir / "m.json",
            "{\"name\":\"Opening\",\"type\":\"Chapter\",\"start\":0}\n"
            "{\"name\":\"Caf\xC3\xA9 \xE2\x98\x95\",\"type\":\"Chapter\",\"start\":0.48}\n"
            "{\"name\":\"A cue\",\"type\":\"Cue\",\"start\":0.3}\n"
            "{\"name\":\"Finale\",\"type\":\"Chapter\",\"start\":1.2}\n");
  const fs::path out = dir / ("out" + ext);
  RunResult r = RunTool({"markers", "set", original.string(), "--from", (dir / "m.json").string(), "--native-chapters",
                         "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Sequential, the last ending at the media's end.
  const std::vector<NativeChapter> expected = {{R(0, 1), R(12, 25), "Opening"},
                                               {R(12, 25), R(6, 5), "Caf\xC3\xA9 \xE2\x98\x95"},
                                               {R(6, 5), MediaEnd(original), "Finale"}};
  // Opening ends at 12/25, the 0.48 s where the next chapter starts, and Finale runs to the
  // media's end. The cue at 0.3 s neither appears nor splits Opening.
  EXPECT_EQ(Show(ProbeChapters(out)), Show(expected));
  EXPECT_EQ(Show(qelmedia::ReadNativeChapters(out.string()).chapters), Show(expected));
  EXPECT_EQ(media_test::FrameHashes(out), hashes);
  if (media_test::HaveProgram("exiftool")) {
    nlohmann::json tracks = media_test::ExifToolTracks(out);
    ASSERT_TRUE(tracks.is_array());
    std::string names;
    for (const auto& track : tracks)
      for (const auto& marker : track["Markers"]) names += marker["Name"].get<std::string>() + ";";
    // The XMP keeps the cue as well as the chapters, so the names are gathered from all tracks
    // rather than from the first one.
    EXPECT_NE(names.find("Caf\xC3\xA9 \xE2\x98\x95;"), std::string::npos) << names;
    EXPECT_NE(names.find("A cue;"), std::string::npos) << names;
  }
  if (kind.name == std::string("mp3") && HaveMutagen()) {
    // mutagen prints milliseconds, and MediaEnd has already rounded to them, so this division
    // leaves no remainder.
    const std::string end = std::to_string(expected[2].end.numerator * 1000 / expected[2].end.denominator);
    EXPECT_EQ(MutagenChapters(out), "ch0 0 480 Opening\nch1 480 1200 Caf\xC3\xA9 \xE2\x98\x95\nch2 1200 " + end +
                                        " Finale\ntoc toc 3 ch0,ch1,ch2\n");
  }

  // markers --chapters lists them; collect --native-chapters reports them in
  // every format, on a track of their own.
  r = RunTool({"markers", out.string(), "--chapters", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Finale"), std::string::npos) << r.out;
  // The title Intro comes from ffmpeg's chapters in the original file, so finding it shows that
  // native chapters were collected.
  for (const char* format : {"webvtt", "json", "otio", "edl", "ffmetadata"}) {
    r = RunTool({"collect", original.string(), "--native-chapters", "--format", format});
    ASSERT_EQ(r.status, 0) << format << ": " << r.err;
    EXPECT_NE(r.out.find("Intro"), std::string::npos) << format << ": " << r.out;
  }
  r = RunTool({"collect", original.string(), "--format", "webvtt"});
  EXPECT_EQ(r.out.find("Intro"), std::string::npos) << "only on request";

  // The ffmetadata file the tool writes, and a file holding chapters, are
  // chapter sources for --from; --in-place works the same.
  const fs::path meta = dir / "chapters.ffmeta";
  ASSERT_EQ(RunTool({"collect", out.string(), "--format", "ffmetadata", "-o", meta.string()}).status, 0);
  const fs::path plain = dir / ("plain" + ext);
  ASSERT_TRUE(MakeChapteredMedia(kind, plain, nullptr));
  // Both sources write into the same plain file, so the second round also replaces the chapters
  // the first one put there.
  for (const fs::path& source : {meta, out}) {
    r = RunTool({"markers", "set", plain.string(), "--from", source.string(), "--native-chapters", "--in-place"});
    ASSERT_EQ(r.status, 0) << source << ": " << r.err;
    EXPECT_EQ(Show(ProbeChapters(plain)), Show(expected)) << source;
  }
  // The plain file was encoded from the same generated inputs as the original, so its frames must
  // have the same hashes.
  EXPECT_EQ(media_test::FrameHashes(plain), hashes);

  // Native chapters need a media output that holds them: nothing is written.
  const fs::path sidecar = dir / "out.xmp";
  r = RunTool({"markers", "set", original.string(), "--native-chapters", "-o", sidecar.string()});
  // A sidecar holds XMP and no media, so the run fails, and it must do so without leaving an
  // output file.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("native chapters go into a media file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(sidecar));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChaptersCommand, ::testing::Values(kMp3, kM4a, kMp4, kMov),
                         [](const auto& param) { return std::string(param.param.name); });

// Covers sources of another kind than the target, such as a Matroska file, ffmetadata on standard
// input and media without chapters. The steps share one MP3, so each successful one replaces the
// chapters of the one before.
TEST(ChaptersCommand, SourcesAndRefusals) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  const fs::path mkv = dir / "c.mkv";
  ASSERT_TRUE(MakeChapteredMedia(kMkv, mkv, &MadeChapters()));
  RunResult r = RunTool({"markers", mkv.string(), "--chapters"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Middle"), std::string::npos) << r.out;
  // A Matroska file's chapters into an MP3.
  const fs::path mp3 = dir / "a.mp3";
  ASSERT_TRUE(MakeChapteredMedia(kMp3, mp3, nullptr));
  r = RunTool({"markers", "set", mp3.string(), "--from", mkv.string(), "--native-chapters", "--in-place"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Crossing containers must not change the times: Matroska counts chapters in nanoseconds and ID3
  // in milliseconds, and the reference list has only whole milliseconds.
  EXPECT_EQ(Show(qelmedia::ReadNativeChapters(mp3.string()).chapters), Show(MadeChapters()));
  // An ffmetadata file on standard input.
  r = RunTool({"markers", "set", mp3.string(), "--from", "-", "--native-chapters", "--in-place"},
              Ffmetadata({{R(0, 1), R(1, 1), "From stdin"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qelmedia::ReadNativeChapters(mp3.string()).chapters.at(0).title, "From stdin");
  // A media file without chapters is no chapter source; a WAV holds none.
  r = RunTool({"markers", "set", mp3.string(), "--from", (dir / "plain.mp4").string(), "--in-place"});
  EXPECT_NE(r.status, 0);
  const fs::path plain = dir / "plain.m4a";
  ASSERT_TRUE(MakeChapteredMedia(kM4a, plain, nullptr));
  r = RunTool({"markers", "set", mp3.string(), "--from", plain.string(), "--in-place"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("holds no chapters"), std::string::npos) << r.err;
  const fs::path wav = dir / "a.wav";
  ASSERT_TRUE(media_test::MakeMedia({"wav", "wav", "-map 1:a"}, wav));
  const std::string wavBytes = ReadFile(wav);
  r = RunTool({"markers", "set", wav.string(), "--from", mkv.string(), "--native-chapters", "--in-place"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not a riff file"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(wav), wavBytes);
}

// --- lists that cannot be written ---

TEST(ChapterLists, FaultsAreNamedAndTheFileIsLeftAlone) {
  // The same cases go first to the list check alone and then through a real write, where the
  // message may carry more text around the fault.
  struct Case {
    const char* what;
    std::vector<NativeChapter> chapters;
    const char* fault;
  };
  std::vector<NativeChapter> many;
  // Valid in every respect but number: 1 ms chapters end to end, far past the limit of 10000.
  for (int i = 0; i < 100000; ++i) many.push_back({R(i, 1000), R(i + 1, 1000), "c"});
  // Chapter numbers in the messages count from 1, and an overlap is reported for the later of the
  // two. The title with the NUL gives its length of 3 because a plain literal would end at the
  // NUL.
  const std::vector<Case> cases = {
      {"overlap", {{R(0, 1), R(2, 1), "a"}, {R(1, 1), R(3, 1), "b"}}, "chapter 2: starts before chapter 1 ends (chapters must be in order and not overlap)"},
      {"out of order", {{R(2, 1), R(3, 1), "a"}, {R(0, 1), R(1, 1), "b"}},
       "chapter 2: starts before chapter 1 ends (chapters must be in order and not overlap)"},
      {"end before start", {{R(2, 1), R(1, 1), "a"}}, "chapter 1: ends before it starts"},
      {"negative", {{R(-1, 1), R(1, 1), "a"}}, "chapter 1: starts before the media"},
      {"zero denominator", {{R(0, 1), Rational{1, 0}, "a"}}, "chapter 1: a time has no positive denominator"},
      {"NUL", {{R(0, 1), R(1, 1), std::string("a\0b", 3)}}, "chapter 1: the title holds a NUL"},
      {"bad UTF-8", {{R(0, 1), R(1, 1), "a\xC3"}}, "chapter 1: the title is not valid UTF-8"},
      {"100,000", many, "100000 chapters: at most 10000 can be written"},
  };
  // These checks come before the test for ffmpeg, so they run on machines without it.
  for (const auto& c : cases) EXPECT_EQ(qelmedia::FindChapterListFault(c.chapters), c.fault) << c.what;
  EXPECT_EQ(qelmedia::FindChapterListFault(MadeChapters()), "");

  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  for (const ChapterKind& kind : {kMp3, kMp4}) {
    const fs::path file = dir / (std::string("c.") + kind.extension);
    ASSERT_TRUE(MakeChapteredMedia(kind, file, &MadeChapters()));
    const std::string bytes = ReadFile(file);
    for (const auto& c : cases) {
      qelmedia::WriteOptions options;
      options.chapters = c.chapters;
      try {
        // The packet has no markers, so the chapter list is the one thing wrong with this write.
        qelmedia::WriteXmpPacket(file.string(), ChapterPacket({}), file.string(), options);
        ADD_FAILURE() << c.what << " was written";
      } catch (const qelmedia::MediaError& e) {
        EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      }
      // The target is also the input, so a write that began before the list was checked would show
      // here.
      EXPECT_EQ(ReadFile(file), bytes) << c.what;
    }
  }
  // A fragmented MP4 refuses them (its moov cannot grow before the fragments).
  const fs::path fragmented = dir / "f.mp4";
  ASSERT_TRUE(MakeChapteredMedia({"fragmented", "mp4", "-map 0:v -c:v mpeg4 -movflags frag_keyframe+empty_moov"},
                                 fragmented, nullptr));
  const std::string fragmentedBytes = ReadFile(fragmented);
  qelmedia::WriteOptions withChapters;
  withChapters.chapters = MadeChapters();
  try {
    qelmedia::WriteXmpPacket(fragmented.string(), ChapterPacket({}), fragmented.string(), withChapters);
    ADD_FAILURE() << "chapters written into a fragmented file";
  } catch (const qelmedia::MediaError& e) {
    EXPECT_NE(std::string(e.what()).find("fragmented file: writing chapters is not supported"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadFile(fragmented), fragmentedBytes);
  // Formats without chapters refuse them.
  const fs::path wav = dir / "a.wav";
  ASSERT_TRUE(media_test::MakeMedia({"wav", "wav", "-map 1:a"}, wav));
  qelmedia::WriteOptions options;
  options.chapters = MadeChapters();
  EXPECT_THROW(qelmedia::WriteXmpPacket(wav.string(), ChapterPacket({}), wav.string(), options), qelmedia::MediaError);
}

TEST(FfmetadataChapters, EscapesTimeBasesAndFaults) {
  const std::string text =
      ";FFMETADATA1\ntitle=Film\n; a comment\n[CHAPTER]\nTIMEBASE=1/25\nSTART=25\nEND=50\ntitle=b \\= \\; \\# \\\\ \\\nnext\n"
      "[STREAM]\ntitle=not a chapter\n[CHAPTER]\nSTART=0\nEND=500000000\ntitle=a\n";
  // The result is sorted by start. The chapter at 25 to 50 in units of 1/25 s is 1/1 to 2/1; the
  // one without a TIMEBASE counts in nanoseconds, so 500000000 is 1/2. An escaped line break stays
  // in the title, and the [STREAM] title is not taken for a chapter's.
  EXPECT_EQ(Show(qelmedia::ParseFfmetadataChapters(text)), "0/1-1/2 'a'\n1/1-2/1 'b = ; # \\ \nnext'\n");
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"[CHAPTER]\nSTART=0\n", "m: not an FFmpeg metadata file"},
      {";FFMETADATA1\n[CHAPTER]\nSTART=0\ntitle=x\n", "m: line 2: chapter without END"},
      {";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/0\nSTART=0\nEND=1\n", "m: line 3: TIMEBASE must be positive: 1/0"},
      {";FFMETADATA1\n[CHAPTER]\nSTART=1e3\nEND=1\n", "m: line 3: not a whole number: 1e3"},
      {";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1000/1\nSTART=9223372036854775807\nEND=1\n",
       "m: line 2: chapter: the time does not fit 64 bits"},
      {";FFMETADATA1\n[CHAPTER]\nSTART=0\nEND=1\ntitle=\xC3\n", "m: line 2: chapter: the title is not valid UTF-8"},
  };
  for (const auto& [input, fault] : faults) {
    try {
      qelmedia::ParseFfmetadataChapters(input, "m");
      ADD_FAILURE() << input;
    } catch (const qelmedia::MediaError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, fault.size()), fault) << input;
    }
  }
}

// --- hostile files ---

std::string Syncsafe(std::uint32_t v) {
  // ID3v2.4 sizes carry 7 bits per byte with the top bit clear: 400 is 3 * 128 + 16 and becomes 00
  // 00 03 10.
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}
std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Id3Frame(const std::string& id, const std::string& data) {
  // A frame header is 10 bytes: four for the ID, four for the size of the data alone, and two for
  // flags, here zero.
  return id + Syncsafe(static_cast<std::uint32_t>(data.size())) + std::string(2, '\0') + data;
}
std::string Chap(const std::string& id, std::uint32_t start, std::uint32_t end, const std::string& title) {
  // The element ID ends with a NUL, and start and end are in milliseconds. The two values of all
  // ones stand where byte offsets would go and mean that the times are to be used. The byte 3
  // before the title marks it as UTF-8.
  return Id3Frame("CHAP", id + std::string(1, '\0') + Be32(start) + Be32(end) + Be32(~0u) + Be32(~0u) +
                              Id3Frame("TIT2", "\x03" + title));
}
std::string Ctoc(const std::string& id, int flags, const std::vector<std::string>& children) {
  // The number of children is a single byte, so a table made here must list fewer than 256.
  std::string data = id + std::string(1, '\0') + char(flags) + char(children.size());
  for (const auto& c : children) data += c + std::string(1, '\0');
  return Id3Frame("CTOC", data);
}
std::string Id3File(const std::string& frames) {
  // The two zero bytes are the revision and the tag's flags, and the size leaves out the 10 header
  // bytes. As a C string the last literal ends at its NUL, and the zeros after it fill that place.
  return "ID3\x04" + std::string(2, '\0') + Syncsafe(static_cast<std::uint32_t>(frames.size())) + frames +
         "\xFF\xFB\x90\x00" + std::string(400, '\0');
}

TEST(ChapterReading, HostileId3TablesOfContents) {
  // A cycle (toc -> sub -> toc, sub lists itself), a missing entry, chapters
  // out of order and overlapping, an end before its start, one CHAP no table
  // lists: every chapter read once, sorted by start, no hang.
  const std::string frames = Ctoc("toc", 3, {"sub", "missing", "c2"}) + Ctoc("sub", 1, {"toc", "sub", "c1", "c0"}) +
                             Chap("c0", 3000, 4000, "zero") + Chap("c1", 1000, 2500, "one") +
                             Chap("c2", 2000, 1500, "two") + Chap("loose", 500, 800, "loose");
  qelmedia::NativeChapterRead read = qelmedia::ReadNativeChaptersFromBytes(Id3File(frames));
  EXPECT_EQ(read.placement, qelmedia::ChapterPlacement::kId3);
  // The chapter two ends at 1500 ms, before its start at 2000, and comes out with no length as
  // 2/1-2/1. The chapter one keeps its end at 5/2 although two starts before that, and loose is
  // included without being in a table.
  EXPECT_EQ(Show(read.chapters), "1/2-4/5 'loose'\n1/1-5/2 'one'\n2/1-2/1 'two'\n3/1-4/1 'zero'\n");

  // 100,000 chapters: refused at once, naming the limit.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += Chap("c" + std::to_string(i), i, i + 1, "t");
  const auto began = std::chrono::steady_clock::now();
  try {
    qelmedia::ReadNativeChaptersFromBytes(Id3File(many), "many.mp3");
    ADD_FAILURE() << "100,000 chapters read";
  } catch (const qelmedia::MediaError& e) {
    // The number 10001 shows that reading stopped at the first chapter past the limit, not after
    // all 100000.
    EXPECT_STREQ(e.what(), "many.mp3: more than 10000 chapters (10001)");
  }
  // The bound is wide, so it fails on work that grows out of proportion to the input rather than
  // on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));

  // Titles that are not text, and frames that run past their end.
  EXPECT_THROW(qelmedia::ReadNativeChaptersFromBytes(Id3File(Chap("c", 0, 1, "a\xFF"))), qelmedia::MediaError);
  std::string cut = Chap("c", 0, 1, "abc");
  // The index adds up the CHAP header (10), the ID c with its NUL (2), four 32-bit values (16) and
  // the last size byte within the sub-frame header (7), 35 in all. The size there was 4, one
  // encoding byte and abc; 0x30 claims 48.
  cut[10 + 2 + 16 + 7] = 0x30;  // the TIT2 sub-frame's size past its CHAP frame
  EXPECT_THROW(qelmedia::ReadNativeChaptersFromBytes(Id3File(cut)), qelmedia::MediaError);
}

// Breaks the link from the media tracks to the chapter track and leaves the rest alone, so the
// reader has to fall back on chpl, the other chapter list ffmpeg stores.
TEST(ChapterReading, AChapReferenceToAMissingTrackIsPassedOver) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  const fs::path file = dir / "c.mp4";
  ASSERT_TRUE(MakeChapteredMedia(kMp4, file, &MadeChapters()));
  std::string bytes = ReadFile(file);
  // Point every chap reference at track 99.
  const std::string ref = std::string("chap") + Be32(3);
  // The chapter track has ID 3 in this file, after video and audio. The ID follows the four
  // letters, hence at + 4, and the replacement has the same length, so offsets elsewhere in the
  // file stay valid.
  for (std::size_t at = bytes.find(ref); at != std::string::npos; at = bytes.find(ref, at + 1))
    bytes.replace(at + 4, 4, Be32(99));
  WriteFile(file, bytes);
  qelmedia::NativeChapterRead read = qelmedia::ReadNativeChapters(file.string());
  EXPECT_EQ(read.placement, qelmedia::ChapterPlacement::kChpl);
  // chpl holds starts only: each ends where the next starts, the last at the movie's end.
  EXPECT_EQ(Show(read.chapters), Show(MadeChapters()));

  // Writing replaces the dangling references too.
  const std::string hashes = media_test::FrameHashes(file);
  const std::vector<NativeChapter> chapters = {{R(0, 1), R(2, 1), "Only"}};
  WriteWithChapters(file, chapters);
  // Reading from the chapter track again shows that the references now lead to an existing one.
  EXPECT_EQ(qelmedia::ReadNativeChapters(file.string()).placement, qelmedia::ChapterPlacement::kChapterTrack);
  EXPECT_EQ(Show(ProbeChapters(file)), Show(chapters));
  EXPECT_EQ(media_test::FrameHashes(file), hashes);
}

TEST(ChapterReading, AChapterTrackClaimingTooManySamples) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  TempDir dir;
  const fs::path file = dir / "c.m4a";
  ASSERT_TRUE(MakeChapteredMedia(kM4a, file, nullptr));
  WriteWithChapters(file, MadeChapters());
  std::string bytes = ReadFile(file);
  // The chapter track's sample sizes: stsz, version and flags, size 0, count 3.
  const std::string table = std::string("stsz") + std::string(8, '\0') + Be32(3);
  // The last match is taken, and the assertion stops the test before any byte is changed if the
  // table has another form.
  const std::size_t at = bytes.rfind(table);
  ASSERT_NE(at, std::string::npos);
  // The count lies 12 bytes after the start of the match: the type, the version with flags, and
  // the common sample size take four each.
  bytes.replace(at + 12, 4, Be32(100000));
  try {
    qelmedia::ReadNativeChaptersFromBytes(bytes, "many.m4a");
    ADD_FAILURE() << "100,000 samples read";
  } catch (const qelmedia::MediaError& e) {
    // The message names the claimed 100000, not 10001 as for ID3, so the count is judged before
    // the samples are read one by one.
    EXPECT_STREQ(e.what(), "many.m4a: more than 10000 chapters (100000)");
  }
}

// EBML element bytes: ID (as written) and an 8-byte size.
std::string Ebml(std::uint32_t id, const std::string& data) {
  std::string out;
  // Leading zero bytes of the ID are skipped and later ones kept: 0x45B9 gives two bytes and 0x91
  // one. The ID already contains its own length marker, so it goes out unchanged.
  for (int shift = 24; shift >= 0; shift -= 8)
    if (id >> shift || !out.empty()) out += char(id >> shift);
  // A first byte of 01 announces an 8-byte size field, of which the seven bytes that follow hold
  // the value. The fixed width makes offsets within an element easy to work out.
  out += '\x01';
  for (int shift = 48; shift >= 0; shift -= 8) out += char(std::uint64_t(data.size()) >> shift);
  return out + data;
}
std::string EbmlUint(std::uint32_t id, std::uint64_t v) {
  std::string data;
  // Numbers take 8 bytes whatever their value, so with a one-byte ID such an element is 1 + 8 + 8
  // = 17 bytes long.
  for (int shift = 56; shift >= 0; shift -= 8) data += char(v >> shift);
  return Ebml(id, data);
}

TEST(ChapterReading, HostileMatroska) {
  // The element after the header has all its size bits set, which EBML reads as unknown length, so
  // the chapters inside it need no enclosing size.
  auto file = [](const std::string& chapters) {
    return Ebml(0x1A45DFA3, Ebml(0x4282, "matroska")) + "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF" +
           Ebml(0x1043A770, chapters);
  };
  // Times are in nanoseconds. Without an end the element is left out entirely rather than written
  // as zero.
  auto atom = [](std::uint64_t start, std::optional<std::uint64_t> end, const std::string& title) {
    std::string data = EbmlUint(0x91, start);
    if (end) data += EbmlUint(0x92, *end);
    return Ebml(0xB6, data + Ebml(0x80, Ebml(0x85, title)));
  };
  // Out of order, one without an end, a nested sub-chapter (not listed); a
  // hidden second edition is not read.
  const std::string edition = Ebml(0x45B9, atom(2'000'000'000, 3'000'000'000, "b") + atom(500'000'000, std::nullopt, "a") +
                                               Ebml(0xB6, EbmlUint(0x91, 0) + atom(1, 2, "nested")));
  qelmedia::NativeChapterRead read =
      qelmedia::ReadNativeChaptersFromBytes(file(edition + Ebml(0x45B9, atom(0, 1, "other"))));
  EXPECT_EQ(read.placement, qelmedia::ChapterPlacement::kMatroska);
  // The first chapter is the outer one around nested: it has no title and no end, so it lasts
  // until a starts at 1/2. Likewise a ends where b starts, while b keeps its own end of 3 s.
  EXPECT_EQ(Show(read.chapters), "0/1-1/2 ''\n1/2-2/1 'a'\n2/1-3/1 'b'\n");

  std::string many;
  for (int i = 0; i < 100000; ++i) many += atom(std::uint64_t(i), std::uint64_t(i + 1), "t");
  EXPECT_THROW(qelmedia::ReadNativeChaptersFromBytes(file(Ebml(0x45B9, many))), qelmedia::MediaError);
  // An atom whose size runs past its edition.
  std::string past = Ebml(0xB6, EbmlUint(0x91, 0));
  // Index 8 is the last byte of the size field, after the one-byte ID and the marker. The atom
  // holds a single 17-byte number element, so a size of 100 reaches past the end of the edition.
  past[8] = 100;  // the atom's size: 100 bytes, 9 there
  EXPECT_THROW(qelmedia::ReadNativeChaptersFromBytes(file(Ebml(0x45B9, past))), qelmedia::MediaError);
}

}  // namespace
