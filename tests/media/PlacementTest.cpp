// Where the XMP goes so that other readers find it (the random-access index
// of a fragmented MP4, exiv2's MP4 reader, ExifTool's ID3 checks, HEIF
// items), what is read from files other writers made (meta items,
// compressed PNG text, ID3v2.4 sizes written the 2.3 way, two XMP APP1),
// and what damaged offset tables and read-only formats give.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <qelmedia/MediaFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;
using media_test::HaveProgram;
using media_test::Shell;
using media_test::ShellQuote;

// Checks where XMP ends up in media files and that the media around it survives, by two routes.
// Tests on the fixture start from files ffmpeg makes. Most of them pass a file to WriteSeries,
// which runs the command-line tool over it with the marker lists SetUp wrote, then ask other
// programs what they see and compare frame hashes with the input's. The remaining tests join
// containers byte by byte from small string helpers and hand them to qelmedia in memory, so they
// need no outside program. Expected sizes and offsets there follow from the helpers' exact byte
// counts, so a change to a helper can shift them.
std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Be64(std::uint64_t v) { return Be32(std::uint32_t(v >> 32)) + Be32(std::uint32_t(v)); }
// The type must be exactly four characters, because the size adds a fixed 8 for the size field and
// the type. Box("mdat", "MEDIA") therefore starts with 13. Calls nest, with each outer size
// counting the finished inner boxes.
std::string Box(const std::string& type, const std::string& content) {
  return Be32(std::uint32_t(8 + content.size())) + type + content;
}

// The format string is the only part that varies, so tests use it as a label to tell one packet
// from another and to set the length: two formats of equal length give packets of equal length.
// The closing part follows the XML directly, with no padding, so a test that wants spare room adds
// it itself.
std::string Packet(const std::string& format) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"" +
         format + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Returns a reference into the static table of MediaKinds, so it stays valid for the whole run. A
// misspelt name throws and fails the test instead of quietly testing some other kind.
const media_test::MediaKind& Kind(const std::string& name) {
  for (const auto& kind : media_test::MediaKinds())
    if (kind.name == name) return kind;
  throw std::runtime_error("no media kind " + name);
}

// The top-level box types of an ISO file, in order.
std::vector<std::string> TopBoxes(const std::string& bytes) {
  std::vector<std::string> types;
  // The bound keeps the eight header bytes inside the string, so a short tail is ignored. A box
  // whose size runs past the end is still listed, and then ends the loop.
  for (std::size_t pos = 0; pos + 8 <= bytes.size();) {
    std::uint64_t size = (std::uint32_t(std::uint8_t(bytes[pos])) << 24) | (std::uint32_t(std::uint8_t(bytes[pos + 1])) << 16) |
                         (std::uint32_t(std::uint8_t(bytes[pos + 2])) << 8) | std::uint8_t(bytes[pos + 3]);
    types.push_back(bytes.substr(pos + 4, 4));
    // Sizes 0 (to the end of the file) and 1 (a 64-bit size follows) are not followed, and a
    // smaller step than the header would never get past the box. The type is already recorded, so
    // such a box is the last one listed.
    if (size < 8) break;
    pos += size;
  }
  return types;
}

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps gtest from running the test body, so the tests on this fixture need
    // not check for ffmpeg themselves.
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    std::string small, large;
    for (int i = 0; i < 3; ++i)
      small += "{\"name\":\"Small " + std::to_string(i) + "\",\"startTime\":\"" + std::to_string(i * 10) + "f25\"}\n";
    // 2000 markers against 3 give packets of very different length, so writing one list over the
    // other makes the XMP both outgrow its old room and shrink within it.
    for (int i = 0; i < 2000; ++i)
      large += "{\"name\":\"Large " + std::to_string(i) + "\",\"startTime\":\"" + std::to_string(i) + "f25\"}\n";
    WriteFile(m_dir / "small.json", small);
    WriteFile(m_dir / "large.json", large);
  }
  fs::path Make(const std::string& kind, const std::string& name) {
    fs::path path = m_dir / name;
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // path. After a failure here the test goes on with a file that may not exist.
    EXPECT_TRUE(media_test::MakeMedia(Kind(kind), path)) << kind;
    return path;
  }
  // small and large markers written with -o, then small and large in place.
  std::vector<fs::path> WriteSeries(const fs::path& in) {
    std::vector<fs::path> out;
    const std::string ext = in.extension().string();
    for (const char* set : {"small", "large"}) {
      fs::path written = m_dir / (in.stem().string() + "-" + set + ext);
      RunResult r = RunTool({"markers", "set", in.string(), "--from", (m_dir / (std::string(set) + ".json")).string(),
                             "--rate", "25/1", "-o", written.string()});
      EXPECT_EQ(r.status, 0) << r.err;
      out.push_back(written);
    }
    // out.back() is the large file, so it goes from 2000 markers to 3 and back to 2000, while the
    // small file is written once. The order matters: ending on "small" would leave 3 markers in a
    // file whose name says large.
    for (const char* set : {"small", "large"}) {
      RunResult r = RunTool({"markers", "set", out.back().string(), "--from",
                             (m_dir / (std::string(set) + ".json")).string(), "--rate", "25/1", "--in-place"});
      EXPECT_EQ(r.status, 0) << r.err;
    }
    return out;
  }
  TempDir m_dir;
};

TEST_F(Placement, FragmentedMp4KeepsItsRandomAccessIndexLast) {
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffprobe";
  const fs::path in = Make("mp4_fragmented", "frag.mp4");
  // Checks the input first: without an index at the end of ffmpeg's own file, the checks on the
  // written files would say nothing about keeping it last.
  ASSERT_EQ(TopBoxes(ReadFile(in)).back(), "mfra") << "ffmpeg wrote no mfra";
  for (const fs::path& written : WriteSeries(in)) {
    SCOPED_TRACE(written.string());
    const std::vector<std::string> boxes = TopBoxes(ReadFile(written));
    // Guards the index boxes.size() - 2 below, which would wrap around for a list of fewer than
    // two boxes.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.back(), "mfra");
    EXPECT_EQ(boxes[boxes.size() - 2], "uuid") << "the XMP goes right before mfra, after the last fragment";
    // The debug log goes to standard error, and Shell adds its own redirection to the end of the
    // command. With the pipe, that redirection applies to cat; without it, ffprobe's log would be
    // dropped and the searches below would have nothing to look at.
    const std::string probe =
        Shell("ffprobe -v debug -use_mfra_for pts " + ShellQuote(written.string()) + " 2>&1 | cat").out;
    EXPECT_NE(probe.find("found tfra"), std::string::npos) << probe.substr(0, 2000);
    EXPECT_EQ(probe.find("doesn't look like mfra"), std::string::npos);
    // When ffmpeg fails, FrameHashes returns a text with the file's path in it, so two failures on
    // different files do not compare equal and pass by accident.
    EXPECT_EQ(media_test::FrameHashes(written), media_test::FrameHashes(in));
  }
}

// exiv2 reads an MP4's uuid box only when it comes before moov or the media.
TEST_F(Placement, Exiv2ReadsTheXmpOfMp4AndM4a) {
  if (!HaveProgram("exiv2")) GTEST_SKIP() << "needs exiv2";
  for (const char* kind : {"mp4_moov_after_mdat", "mp4_moov_before_mdat", "m4a"}) {
    const fs::path in = Make(kind, std::string(kind) + (std::string(kind) == "m4a" ? ".m4a" : ".mp4"));
    for (const fs::path& written : WriteSeries(in)) {
      SCOPED_TRACE(written.string());
      // grep counts matching lines, and exiv2 prints one property a line, so the count is the
      // number of marker names it found: "3" or "2000", each with the newline grep prints.
      media_test::ShellResult r = Shell("exiv2 -px " + ShellQuote(written.string()) + " | grep -c 'xmpDM:name'");
      EXPECT_EQ(r.out, written.string().find("large") != std::string::npos ? "2000\n" : "3\n");
      const std::vector<std::string> boxes = TopBoxes(ReadFile(written));
      EXPECT_NE(boxes.back(), "uuid");
      EXPECT_EQ(media_test::FrameHashes(written), media_test::FrameHashes(in));
    }
  }
}

TEST_F(Placement, Id3v24TagsKeepPaddingAfterTheLastFrame) {
  if (!HaveProgram("exiftool")) GTEST_SKIP() << "needs exiftool";
  const fs::path in = Make("mp3_id3v24", "v24.mp3");
  for (const fs::path& written : WriteSeries(in)) {
    SCOPED_TRACE(written.string());
    // Compared with an empty list, not with the input's findings as in other tests: ExifTool must
    // have nothing at all to report on the written tag.
    EXPECT_EQ(media_test::ValidationWarnings(written), std::vector<std::string>());
    const std::string bytes = ReadFile(written);
    // The byte after "ID3" is the major version, so the tag must still be 2.4 after the write and
    // not be turned into 2.3.
    ASSERT_EQ(bytes.substr(0, 4), std::string("ID3\x04", 4));
  }
}

TEST_F(Placement, HeifItemsAreReadAndWrittenAsTheOnePlacement) {
  if (!HaveProgram("exiftool")) GTEST_SKIP() << "needs exiftool";
  const fs::path in = Make("avif", "in.avif");
  // ExifTool stores XMP in an AVIF as an item; we read it and keep it the
  // one placement, with no stale copy beside it.
  const fs::path tagged = m_dir / "tagged.avif";
  fs::copy_file(in, tagged);
  ASSERT_TRUE(Shell("exiftool -q -overwrite_original -XMP-dc:Title=Harbour " + ShellQuote(tagged.string())).ok);
  auto read = qelmedia::ReadXmpPacket(tagged.string());
  ASSERT_TRUE(read.found);
  EXPECT_NE(read.packet.find("Harbour"), std::string::npos);
  // Two starting points: a file with no XMP, where the item has to be created, and one where
  // ExifTool has already made it.
  for (const fs::path& source : {in, tagged})
    for (const fs::path& written : WriteSeries(source)) {
      SCOPED_TRACE(written.string());
      const std::string bytes = ReadFile(written);
      // These bytes begin the identifier of an XMP uuid box. They are searched for in the whole
      // file, so a box nested at any depth would be found too.
      EXPECT_EQ(bytes.find("\xBE\x7A\xCF\xCB"), std::string::npos) << "no uuid box beside the item";
      EXPECT_EQ(media_test::ValidationWarnings(written), media_test::ValidationWarnings(source));
      nlohmann::json tracks = media_test::ExifToolTracks(written);
      // ExifToolTracks gives null when it finds no tracks or the command fails, so this must hold
      // before tracks[0] is used.
      ASSERT_TRUE(tracks.is_array());
      EXPECT_EQ(tracks[0]["Markers"].size(), written.string().find("large") != std::string::npos ? 2000u : 3u);
      // The title was written by ExifTool, not by the tool under test, so finding it again shows
      // that setting markers keeps properties it did not write.
      if (source == tagged) {
        EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Title " + ShellQuote(written.string())).out, "Harbour\n");
      }
      // exiv2 is a second opinion here: without it only this check is left out and the rest of the
      // test still runs.
      if (HaveProgram("exiv2")) {
        EXPECT_NE(Shell("exiv2 -px " + ShellQuote(written.string())).out.find("xmpDM.Tracks"), std::string::npos);
      }
      EXPECT_EQ(media_test::FrameHashes(written), media_test::FrameHashes(in));
    }
}

TEST_F(Placement, CompressedPngTextIsRead) {
  if (!HaveProgram("exiftool")) GTEST_SKIP() << "needs exiftool";
  if (!HaveProgram("python3")) GTEST_SKIP() << "needs python3";
  const fs::path png = Make("png", "in.png");
  ASSERT_TRUE(Shell("exiftool -q -overwrite_original -XMP-dc:Title=Squeezed " + ShellQuote(png.string())).ok);
  // The iTXt chunk's text zlib-compressed (compression flag 1), as some
  // writers store it.
  const fs::path compressed = m_dir / "compressed.png";
  // Copies the PNG chunk by chunk. For the XMP chunk it skips the keyword, the two compression
  // bytes and the two zero-ended strings (language and translated keyword), then writes flag 1,
  // method 0, two empty strings and the deflated text. Lengths and CRCs are computed again for
  // each chunk, since a changed chunk with its old CRC would be rejected. The step of 12 + n
  // covers length, type, data and CRC.
  const char* script =
      "import sys,zlib,struct\n"
      "d=open(sys.argv[1],'rb').read();o=d[:8];p=8\n"
      "while p<len(d):\n"
      " n=struct.unpack('>I',d[p:p+4])[0];t=d[p+4:p+8];b=d[p+8:p+8+n]\n"
      " k=b'XML:com.adobe.xmp\\0'\n"
      " if t==b'iTXt' and b.startswith(k):\n"
      "  r=b[len(k)+2:];r=r[r.index(b'\\0')+1:];r=r[r.index(b'\\0')+1:]\n"
      "  b=k+b'\\1\\0\\0\\0'+zlib.compress(r)\n"
      " o+=struct.pack('>I',len(b))+t+b+struct.pack('>I',zlib.crc32(t+b));p+=12+n\n"
      "open(sys.argv[2],'wb').write(o)\n";
  WriteFile(m_dir / "compress.py", script);
  ASSERT_TRUE(Shell("python3 " + ShellQuote((m_dir / "compress.py").string()) + " " + ShellQuote(png.string()) + " " +
                    ShellQuote(compressed.string()))
                  .ok);
  // Confirms that the rewritten file is readable by ExifTool before our reader is judged on it, so
  // a mistake in the script shows up here.
  EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Title " + ShellQuote(compressed.string())).out, "Squeezed\n");
  auto read = qelmedia::ReadXmpPacket(compressed.string());
  ASSERT_TRUE(read.found);
  EXPECT_NE(read.packet.find("Squeezed"), std::string::npos);
  // Written back uncompressed, one chunk, read by ExifTool.
  for (const fs::path& written : WriteSeries(compressed)) {
    EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Title " + ShellQuote(written.string())).out, "Squeezed\n");
    EXPECT_EQ(media_test::FrameHashes(written), media_test::FrameHashes(png));
  }

  // A damaged stream is an error, not a cut text.
  std::string damaged = ReadFile(compressed);
  // The length of 22 is given because the text ends in a zero byte: 4 for the chunk type, 17 for
  // the keyword and 1 for the zero. Without it the string would stop before that zero.
  const std::size_t chunk = damaged.find(std::string("iTXtXML:com.adobe.xmp\0", 22));
  ASSERT_NE(chunk, std::string::npos);
  // Past the 22 matched bytes come 4 more (flag, method and two empty strings), so this flips bits
  // in the eleventh byte of the zlib stream, beyond its two-byte header.
  damaged[chunk + 22 + 4 + 10] ^= 0x55;
  EXPECT_THROW(qelmedia::ReadXmpPacketFromBytes(damaged), qelmedia::MediaError);
}

TEST_F(Placement, TwoXmpApp1SegmentsReadTheLastAsExifToolDoes) {
  if (!HaveProgram("exiftool")) GTEST_SKIP() << "needs exiftool";
  const fs::path jpeg = Make("jpeg", "in.jpg");
  const std::string bytes = ReadFile(jpeg);
  // Builds one APP1 segment. Its big-endian length counts its own two bytes but not the marker,
  // hence the + 2. The signature is 29 bytes with its final zero, and 16 bits of length leave at
  // most 65504 bytes for the packet.
  auto app1 = [](const std::string& packet) {
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    return std::string("\xFF\xE1", 2) + char((payload.size() + 2) >> 8) + char((payload.size() + 2) & 0xFF) + payload;
  };
  const fs::path two = m_dir / "two.jpg";
  // The first two bytes are the start-of-image marker, which must stay first. Both segments go
  // straight after it, the older one ahead.
  WriteFile(two, bytes.substr(0, 2) + app1(Packet("older")) + app1(Packet("newer")) + bytes.substr(2));
  EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Format " + ShellQuote(two.string())).out, "newer\n");
  EXPECT_NE(qelmedia::ReadXmpPacket(two.string()).packet.find("newer"), std::string::npos);
  // A write leaves one segment.
  qelmedia::WriteXmpPacket(two.string(), Packet("ours"), (m_dir / "one.jpg").string());
  const std::string one = ReadFile(m_dir / "one.jpg");
  EXPECT_EQ(one.find("older"), std::string::npos);
  EXPECT_EQ(one.find("newer"), std::string::npos);
  EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Format " + ShellQuote((m_dir / "one.jpg").string())).out, "ours\n");
}

TEST_F(Placement, ReadOnlyFormatsSaySo) {
  const fs::path mkv = m_dir / "clip.mkv";
  ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg4 " +
                    ShellQuote(mkv.string()))
                  .ok);
  // A file of this format without XMP still reads as a success, so the refusal below concerns
  // writing only.
  RunResult empty = RunTool({"markers", mkv.string(), "--format", "json"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  // Kept so that the refused --in-place run can be shown to have left the file byte for byte as it
  // was.
  const std::string before = ReadFile(mkv);
  // Both ways of naming an output must give the same status and message. The checks after the loop
  // also require that the -o run left no file behind.
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{"--in-place"}, std::vector<std::string>{"-o", (m_dir / "out.mkv").string()}}) {
    std::vector<std::string> args = {"markers", "set", mkv.string(), "--from", (m_dir / "small.json").string(),
                                     "--rate", "25/1"};
    args.insert(args.end(), output.begin(), output.end());
    RunResult r = RunTool(args);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("clip.mkv: MKV: writing XMP is not supported"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(mkv), before);
  EXPECT_FALSE(fs::exists(m_dir / "out.mkv"));

  // A sidecar can be written, and attached by ffmpeg: then it is read.
  RunResult sidecar = RunTool({"markers", "set", mkv.string(), "--from", (m_dir / "small.json").string(), "--rate",
                               "25/1", "-o", (m_dir / "clip.xmp").string()});
  ASSERT_EQ(sidecar.status, 0) << sidecar.err;
  // X and @ stand for the sidecar: the first is replaced by its path, to be attached as a file,
  // the second by its whole text, to be stored as a tag. Both passes write the same tagged.mkv,
  // which is why ffmpeg gets -y.
  for (const char* how : {"-attach X -metadata:s:t mimetype=application/rdf+xml", "-metadata XMP=@"}) {
    SCOPED_TRACE(how);
    std::string args = how;
    const std::string xmp = (m_dir / "clip.xmp").string();
    if (args.rfind("-attach", 0) == 0) args.replace(args.find(" X "), 3, " " + ShellQuote(xmp) + " ");
    else args.replace(args.find('@'), 1, ShellQuote(ReadFile(xmp)));
    const fs::path tagged = m_dir / "tagged.mkv";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(mkv.string()) + " -c copy " + args + " " +
                      ShellQuote(tagged.string()))
                    .ok);
    RunResult listed = RunTool({"markers", tagged.string(), "--format", "csv"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // "Small 2" is the last of the three markers, so a list cut short would not pass.
    EXPECT_NE(listed.out.find("Small 2"), std::string::npos) << listed.out;
  }
}

// Files whose XMP ExifTool wrote: we read its packet (its properties stay)
// and leave one packet (JPEG: one standard part) where ExifTool put it or
// where ours goes.
TEST_F(Placement, FilesExifToolTaggedKeepTheirXmpAndOnePlacement) {
  if (!HaveProgram("exiftool")) GTEST_SKIP() << "needs exiftool";
  for (const char* kind : {"webp", "tiff", "gif", "png", "jpeg", "mp4_moov_before_mdat", "mov", "avif", "m4a"}) {
    SCOPED_TRACE(kind);
    const fs::path in = Make(kind, std::string("tagged-") + kind + "." + Kind(kind).extension);
    ASSERT_TRUE(Shell("exiftool -q -overwrite_original -XMP-dc:Title=Other " + ShellQuote(in.string())).ok);
    for (const fs::path& written : WriteSeries(in)) {
      SCOPED_TRACE(written.string());
      EXPECT_EQ(Shell("exiftool -s -s -s -XMP-dc:Title " + ShellQuote(written.string())).out, "Other\n");
      const std::string bytes = ReadFile(written);
      std::size_t packets = 0;
      // Counts packet headers over the whole file, so a stale copy left anywhere, even where no
      // reader looks, makes the count 2.
      for (std::size_t at = bytes.find("<?xpacket begin"); at != std::string::npos; at = bytes.find("<?xpacket begin", at + 1))
        ++packets;
      EXPECT_EQ(packets, 1u);
      // The input is measured after ExifTool tagged it, so warnings that the file already had are
      // allowed and only a difference fails.
      EXPECT_EQ(media_test::ValidationWarnings(written), media_test::ValidationWarnings(in));
      EXPECT_EQ(media_test::FrameHashes(written), media_test::FrameHashes(in));
    }
  }
}

// Hand-built containers: offsets and sizes other writers got wrong.
TEST(DamagedContainers, Co64OffsetsThatWouldWrapAreRefused) {
  // Either value overflows when an offset is shifted: adding 16 to the first gives 0 in 64
  // unsigned bits, and adding 1 to the second passes the largest signed 64-bit number.
  for (std::uint64_t bad : {0xFFFFFFFFFFFFFFF0ull, 0x7FFFFFFFFFFFFFFFull}) {
    SCOPED_TRACE(bad);
    // Four bytes of version and flags, a count of 1, then the single 64-bit offset.
    const std::string co64 = Box("co64", std::string(4, '\0') + Be32(1) + Be64(bad));
    const std::string file = Box("ftyp", "qt  " + std::string(4, '\0')) +
                             Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", co64))))) +
                             Box("mdat", "MEDIA");
    try {
      qelmedia::ReplaceXmpPacketInBytes(file, Packet("video/quicktime"));
      // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
      // because the message is checked as well.
      ADD_FAILURE() << "no error";
    } catch (const qelmedia::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find("points past the end of the file"), std::string::npos) << e.what();
    }
  }
}

TEST(DamagedContainers, EveryUdtaIsLookedAt) {
  const std::string ftyp = Box("ftyp", "qt  " + std::string(4, '\0'));
  // A second udta whose XMP_ runs past its end: reported, not passed over.
  const std::string truncated =
      ftyp + Box("moov", Box("udta", Box("name", "x")) + Box("udta", Be32(500) + "XMP_" + Packet("old"))) +
      Box("mdat", "MEDIA");
  // Reading and writing must both report the damage: a write that missed it would add a second
  // packet beside the broken one.
  for (bool write : {false, true}) {
    try {
      if (write)
        qelmedia::ReplaceXmpPacketInBytes(truncated, Packet("new"));
      else
        qelmedia::ReadXmpPacketFromBytes(truncated);
      ADD_FAILURE() << "no error";
    } catch (const qelmedia::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find("box 'XMP_'"), std::string::npos) << e.what();
    }
  }
  // Well-formed XMP_ atoms in two udta: the first is read, a write leaves one.
  const std::string two = ftyp +
                          Box("moov", Box("udta", Box("XMP_", Packet("first"))) +
                                          Box("udta", Box("XMP_", Packet("second")))) +
                          Box("mdat", "MEDIA");
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(two).packet.find("first"), std::string::npos);
  // "fits!" is as long as "first", so that packet fits the first atom exactly, while 5000 letters
  // fit neither. In both cases the two old packets must be gone and one atom left.
  for (const std::string& packet : {Packet("fits!"), Packet(std::string(5000, 'g'))}) {
    const std::string written = qelmedia::ReplaceXmpPacketInBytes(two, packet);
    EXPECT_EQ(written.find("first"), std::string::npos);
    EXPECT_EQ(written.find("second"), std::string::npos);
    std::size_t atoms = 0;
    for (std::size_t at = written.find("XMP_"); at != std::string::npos; at = written.find("XMP_", at + 1)) ++atoms;
    EXPECT_EQ(atoms, 1u);
    EXPECT_NE(written.find("MEDIA"), std::string::npos);
  }
}

// An MP4 that keeps its XMP as a meta item (as HEIF writers do): read,
// rewritten in its room, moved to the end when it outgrows it, and never
// joined by a uuid box.
TEST(MetaItems, AnMp4ItemIsReadAndStaysTheOnePlacement) {
  // The 200 spaces belong to the item's length, so they are the room a later packet can grow into
  // without moving.
  const std::string old = Packet("item/old") + std::string(200, ' ');
  const std::string mime = std::string("mime") + "XMP" + '\0' + "application/rdf+xml" + '\0';
  // The size is 4 for itself, 4 for the type, 4 for version 2 and flags, 4 for item ID 1 and its
  // protection index, then the item type, name and content type in mime.
  const std::string infe = Be32(12 + 4 + mime.size()) + "infe" + std::string("\x02\0\0\0", 4) +
                           std::string("\0\x01\0\0", 4) + mime;
  const std::string iinf = Box("iinf", std::string(4, '\0') + std::string("\0\x01", 2) + infe);
  auto build = [&](std::uint32_t dataAt) {
    // 0x44 means that offsets and lengths take 4 bytes each, and the zero after it that there is
    // no base offset. One item follows, ID 1, with a single extent, whose offset counts from the
    // start of the file.
    const std::string iloc = Box("iloc", std::string(4, '\0') + std::string("\x44\0", 2) + std::string("\0\x01", 2) +
                                             std::string("\0\x01", 2) + std::string("\0\0", 2) +
                                             std::string("\0\x01", 2) + Be32(dataAt) + Be32(std::uint32_t(old.size())));
    return Box("ftyp", std::string("isom\0\0\0\0", 8)) + Box("meta", std::string(4, '\0') + iinf + iloc) +
           Box("mdat", "FRAMES" + old);
  };
  // Built twice because the item's offset depends on the size of the boxes before it. The offset
  // field has a fixed width, so the first build already has the final size, and the packet, being
  // last in the file, starts at that size less its own length.
  std::string file = build(0);
  file = build(std::uint32_t(file.size() - old.size()));
  auto read = qelmedia::ReadXmpPacketFromBytes(file);
  ASSERT_TRUE(read.found);
  EXPECT_NE(read.packet.find("item/old"), std::string::npos);

  const std::string fits = qelmedia::ReplaceXmpPacketInBytes(file, Packet("item/new"));
  // The new packet is as long as the old one without its padding, so it must be written over the
  // item's own bytes and the file must not grow.
  EXPECT_EQ(fits.size(), file.size());
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(fits).packet.find("item/new"), std::string::npos);

  const std::string moved = qelmedia::ReplaceXmpPacketInBytes(file, Packet(std::string(3000, 'm')));
  EXPECT_EQ(moved.find("item/old"), std::string::npos) << "the old bytes are blanked";
  EXPECT_NE(moved.find("FRAMES"), std::string::npos);
  EXPECT_EQ(moved.find("FRAMES"), file.find("FRAMES")) << "the media did not move";
  EXPECT_EQ(moved.find("\xBE\x7A\xCF\xCB"), std::string::npos) << "no uuid box beside the item";
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(moved).packet.find(std::string(3000, 'm')), std::string::npos);
}

TEST(DamagedContainers, Id3v24SizesWrittenThe23WayAreRead) {
  // A PRIV frame of 300 bytes whose size was stored as a plain 32-bit number
  // (0x0000012C): read as syncsafe it would be 172 bytes and end mid-packet.
  std::string packet = Packet(std::string(300 - 4 - Packet("").size(), 'p'));
  const std::string frame = "PRIV" + Be32(std::uint32_t(4 + packet.size())) + std::string(2, '\0') +
                            std::string("XMP\0", 4) + packet;
  const std::string tag = frame + std::string(64, '\0');
  const std::uint32_t size = std::uint32_t(tag.size());
  // The tag's own size is stored correctly, 7 bits a byte; only the frame's is not. The tag is 10
  // + 300 + 64 = 374 bytes, which is 2 * 128 + 118, stored as 0, 0, 2, 118.
  const std::string syncsafe = {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F),
                                char(size & 0x7F)};
  const std::string mp3 = std::string("ID3\x04\0\0", 6) + syncsafe + tag + std::string("\xFF\xFB\x90\x00", 4);
  auto read = qelmedia::ReadXmpPacketFromBytes(mp3);
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.packet, packet);
}

TEST(DamagedContainers, Rf64IsWrittenWithItsSizesInDs64) {
  // 0x1C is the chunk's length of 28: three 64-bit sizes (form, data, samples) and a 32-bit table
  // count, all zero for now.
  std::string ds64 = "ds64" + std::string("\x1C\0\0\0", 4) + std::string(28, '\0');
  std::string body = "WAVE" + ds64 + "data" + std::string("\xFF\xFF\xFF\xFF", 4);
  auto le64 = [](const std::string& b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
  };
  // Within body the form size starts at 12, after "WAVE", "ds64" and the chunk length. The 8 bytes
  // put in front of body later move it to 20, where le64 reads it in the written file.
  for (int i = 0; i < 8; ++i) body[12 + i] = char(std::uint64_t(body.size()) >> (8 * i));
  const std::string rf64 = "RF64" + std::string("\xFF\xFF\xFF\xFF", 4) + body;
  const std::string written = qelmedia::ReplaceXmpPacketInBytes(rf64, Packet("audio/wav"));
  // The 32-bit field must keep its all-ones mark, which tells readers to take the size from ds64.
  EXPECT_EQ(written.substr(4, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(le64(written, 20), written.size() - 8) << "the form's 64-bit size";
  auto read = qelmedia::ReadXmpPacketFromBytes(written);
  EXPECT_NE(read.packet.find("audio/wav"), std::string::npos);
  // Again, in the room it left.
  const std::string again = qelmedia::ReplaceXmpPacketInBytes(written, Packet("audio/x-wav"));
  // The second packet is two bytes longer than the first, so an unchanged file size means that the
  // first write left spare room after its packet.
  EXPECT_EQ(again.size(), written.size());
}

TEST(Tiff, BigEndianFilesGainTag700WithoutMovingAByteAndBigTiffIsRead) {
  // MM: one IFD entry (ImageWidth 64), next IFD 0, then "image" bytes.
  std::string tiff = std::string("MM\0*", 4) + Be32(8) + std::string("\0\x01", 2) +
                     std::string("\x01\0\0\x03\0\0\0\x01\0\x40\0\0", 12) + Be32(0) + "STRIPDATA";
  // Adding an entry makes the directory 12 bytes longer, which would run into the strip data right
  // behind it, so the new directory has to go elsewhere and the header must point to it.
  const std::string written = qelmedia::ReplaceXmpPacketInBytes(tiff, Packet("image/tiff"));
  EXPECT_EQ(written.substr(8, tiff.size() - 8), tiff.substr(8)) << "nothing after the header moved";
  EXPECT_NE(written.substr(4, 4), Be32(8)) << "the header points at the new IFD";
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(written).packet.find("image/tiff"), std::string::npos);
  // The second write replaces the value where it is.
  const std::string again = qelmedia::ReplaceXmpPacketInBytes(written, Packet("image/tifg"));
  // "image/tifg" has the same length as "image/tiff", so the value fits exactly where the first
  // one was.
  EXPECT_EQ(again.size(), written.size());
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(again).packet.find("image/tifg"), std::string::npos);

  // BigTIFF: 8-byte counts and offsets, read only.
  const std::string packet = Packet("image/bigtiff");
  auto le = [](std::uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += char(v >> (8 * i));
    return out;
  };
  // The header takes 16 bytes, the entry count 8, the one entry 20 and the next-directory offset
  // 8, so the packet starts at 52, the value stored in the entry for tag 700.
  const std::string big = std::string("II+\0", 4) + le(8, 2) + le(0, 2) + le(16, 8) + le(1, 8) + le(700, 2) + le(1, 2) +
                          le(packet.size(), 8) + le(16 + 8 + 20 + 8, 8) + le(0, 8) + packet;
  auto read = qelmedia::ReadXmpPacketFromBytes(big);
  EXPECT_EQ(read.format, qelmedia::MediaFormat::kTiff);
  EXPECT_EQ(read.packet, packet);
  EXPECT_THROW(qelmedia::ReplaceXmpPacketInBytes(big, Packet("x")), qelmedia::MediaError);
}

TEST(DamagedContainers, TiffXmpOverlappingOtherDataIsNotWrittenOver) {
  // Tag 700 claims the bytes of the header and IFD: the write leaves them be.
  std::string tiff = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
  tiff += std::string("\x01\0", 2);                                           // one entry
  tiff += std::string("\xBC\x02\x01\0", 4) + std::string("\x40\0\0\0", 4) + std::string("\0\0\0\0", 4);  // 700: 64 bytes at 0
  tiff += std::string(4, '\0') + std::string(64, ' ');
  const std::string written = qelmedia::ReplaceXmpPacketInBytes(tiff, Packet("image/tiff"));
  // The first ten bytes are the header and the entry count. The entry behind them is left out of
  // the comparison because it has to change to point at the packet's new place.
  EXPECT_EQ(written.substr(0, 10), tiff.substr(0, 10));
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(written).packet.find("image/tiff"), std::string::npos);

  // Tag 700 claims the image strip (StripOffsets 273, StripByteCounts 279):
  // the strip keeps its bytes.
  const std::string strip = std::string(300, 'S');
  std::string striped = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4) + std::string("\x03\0", 2);
  // Header 8, entry count 2, three entries of 12 and the next-directory offset 4: the strip starts
  // at 50.
  const std::uint32_t stripAt = 8 + 2 + 3 * 12 + 4;
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  striped += std::string("\x11\x01\x04\0", 4) + le32(1) + le32(stripAt);                       // 273
  striped += std::string("\x17\x01\x04\0", 4) + le32(1) + le32(std::uint32_t(strip.size())); // 279
  // The 300 bytes claimed would be enough for the new packet, so a check on size alone would let
  // it overwrite the image; only comparing the range with the strip's prevents that.
  striped += std::string("\xBC\x02\x01\0", 4) + le32(std::uint32_t(strip.size())) + le32(stripAt);  // 700
  striped += le32(0) + strip;
  const std::string kept = qelmedia::ReplaceXmpPacketInBytes(striped, Packet("x"));
  EXPECT_EQ(kept.substr(stripAt, strip.size()), strip);
  // The whole attribute is searched for, since a lone "x" occurs in the markup of any packet.
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(kept).packet.find("dc:format=\"x\""), std::string::npos);
}

}  // namespace
