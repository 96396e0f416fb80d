// What the media-file layer finds, where it writes, and what it refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <qelmedia/MediaFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::WriteFile;

// The 16 raw bytes that directly follow the type "uuid" in an XMP box. The tests search for them
// to tell this placement from the "XMP_" one.
const std::string kXmpUuid("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16);

// Looks the kind up by name and throws on an unknown one, so a mistyped name stops the test
// instead of building the wrong media. The reference points into the collection MediaKinds() hands
// out and is usable only while that collection lives.
const media_test::MediaKind& Kind(const std::string& name) {
  for (const auto& kind : media_test::MediaKinds())
    if (kind.name == name) return kind;
  throw std::runtime_error("no media kind " + name);
}

// Most significant byte first, as ISO boxes, ID3 frame headers and PNG chunks store sizes: 100
// gives 00 00 00 64. Each cast keeps the low 8 bits, and zero bytes stay in the string.
std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The size counts its own 8 header bytes, so Box("mdat", "frames") states 14. The type must be
// exactly four characters, or the stated size no longer matches the bytes.
std::string Box(const std::string& type, const std::string& content) {
  return Be32(std::uint32_t(8 + content.size())) + type + content;
}

// The %s is a plain marker that PacketWith replaces; no printf ever sees this text. The three
// escaped bytes are the UTF-8 byte order mark.
const char* const kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"%s\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Swaps the two characters of %s for the format without XML escaping, so the argument must be
// valid inside a quoted attribute. The packet's length follows the argument's length, which the
// RF64 test relies on.
std::string PacketWith(const std::string& format) {
  std::string text = kPacket;
  return text.replace(text.find("%s"), 2, format);
}

// Gives each test its own temporary folder with a small marker list in it. A skip inside SetUp
// also keeps the test body from running, so the tests need no ffmpeg check of their own.
class MediaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // One JSON object per line, the second without a duration. The cover picture test searches for
    // the name "Cover story" in raw file bytes, so changing it here breaks that check.
    WriteFile(m_dir / "small.json",
              "{\"name\":\"Cover story\",\"startTime\":\"5f25\",\"duration\":\"2f25\"}\n"
              "{\"name\":\"Second\",\"startTime\":\"30f25\"}\n");
  }
  // A fatal gtest assertion cannot be used in a function that returns a value, so a failure is
  // recorded here and the path is returned all the same.
  fs::path Make(const std::string& kind, const std::string& name) {
    fs::path path = m_dir / name;
    EXPECT_TRUE(media_test::MakeMedia(Kind(kind), path)) << kind;
    return path;
  }
  // The caller chooses the destination through the trailing arguments, either "-o" with a path or
  // "--in-place". The result comes back unchecked because some tests expect a refusal.
  RunResult SetMarkers(const fs::path& in, const std::vector<std::string>& output) {
    std::vector<std::string> args = {"markers", "set", in.string(), "--from", (m_dir / "small.json").string(),
                                     "--rate", "25/1"};
    args.insert(args.end(), output.begin(), output.end());
    return RunTool(args);
  }
  TempDir m_dir;
};

TEST_F(MediaFiles, EachBrandGetsItsOwnPlacementAndBothAreKeptConsistent) {
  const fs::path mp4 = Make("mp4_moov_before_mdat", "in.mp4"), mov = Make("mov_moov_before_mdat", "in.mov");
  ASSERT_EQ(SetMarkers(mp4, {"-o", (m_dir / "out.mp4").string()}).status, 0);
  ASSERT_EQ(SetMarkers(mov, {"-o", (m_dir / "out.mov").string()}).status, 0);
  const std::string mp4Bytes = ReadFile(m_dir / "out.mp4"), movBytes = ReadFile(m_dir / "out.mov");
  // The type and the id are searched for as one string, which proves they are adjacent. The
  // opposite check on the next line makes sure an MP4 does not also get the MOV placement.
  EXPECT_NE(mp4Bytes.find("uuid" + kXmpUuid), std::string::npos);
  EXPECT_EQ(mp4Bytes.find("XMP_"), std::string::npos);
  EXPECT_NE(movBytes.find("XMP_<?xpacket"), std::string::npos);
  EXPECT_EQ(movBytes.find(kXmpUuid), std::string::npos);

  // A MOV that also has the uuid box: a write updates both, and no trace of
  // the old packet is left in the file.
  std::string both = movBytes + Box("uuid", kXmpUuid + PacketWith("old/packet"));
  // The extra box was appended at the very end, so no media data moved and the chunk offsets in
  // moov still hold.
  WriteFile(m_dir / "both.mov", both);
  auto read = qelmedia::ReadXmpPacket((m_dir / "both.mov").string());
  EXPECT_EQ(read.format, qelmedia::MediaFormat::kQuickTime);
  EXPECT_EQ(read.packet.find("old/packet"), std::string::npos) << "moov/udta/XMP_ comes first in a MOV";
  qelmedia::WriteXmpPacket((m_dir / "both.mov").string(), PacketWith("new/packet"), (m_dir / "both2.mov").string());
  const std::string updated = ReadFile(m_dir / "both2.mov");
  EXPECT_EQ(updated.find("old/packet"), std::string::npos);
  std::size_t first = updated.find("new/packet");
  ASSERT_NE(first, std::string::npos);
  // Searching again from one past the first hit finds a second copy, so updating one placement and
  // dropping the other would fail here.
  EXPECT_NE(updated.find("new/packet", first + 1), std::string::npos) << "both placements carry the new packet";
  // Compares with the untouched source, which shows that two rewrites changed neither the media
  // data nor the offsets that lead to it.
  EXPECT_EQ(media_test::FrameHashes(m_dir / "both2.mov"), media_test::FrameHashes(mov));
}

TEST_F(MediaFiles, InPlaceWhenThePacketFitsItsRoom) {
  const fs::path wav = Make("wav", "in.wav");
  // This first write adds the packet and may grow the file. It only prepares the state that is
  // measured next.
  ASSERT_EQ(SetMarkers(wav, {"--in-place"}).status, 0);
  struct stat before {};
  ASSERT_EQ(::stat(wav.c_str(), &before), 0);
  // The same markers again: the new packet fits the padding, so only its
  // bytes are overwritten (same file, same size).
  ASSERT_EQ(SetMarkers(wav, {"--in-place"}).status, 0);
  struct stat after {};
  ASSERT_EQ(::stat(wav.c_str(), &after), 0);
  // An equal inode shows the file was not replaced by renaming a new one over it; an equal size
  // shows that nothing was moved.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
}

TEST_F(MediaFiles, CoverPicturesAreNotTheFilesOwnXmp) {
  if (!media_test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  const fs::path cover = Make("jpeg", "cover.jpg");
  // The picture gets its own XMP first, so that the files built from it contain a foreign packet
  // that a careless byte search would find.
  ASSERT_EQ(SetMarkers(cover, {"--in-place"}).status, 0);
  const fs::path audio = Make("mp3", "in.mp3"), video = Make("mp4_moov_after_mdat", "in.mp4");
  // Stream copy (-c copy) matters in both commands: re-encoding the picture would lose the XMP
  // inside it. The two -map options take the streams of the media file and of the picture.
  struct {
    fs::path in, out;
    const char* args;
  } cases[] = {
      {video, m_dir / "covered.mp4", "-map 0 -map 1 -c copy -disposition:v:1 attached_pic"},
      {audio, m_dir / "covered.mp3", "-map 0 -map 1 -c copy -id3v2_version 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.string());
    ASSERT_TRUE(media_test::Shell("ffmpeg -nostdin -loglevel error -y -i " + media_test::ShellQuote(c.in.string()) +
                                  " -i " + media_test::ShellQuote(cover.string()) + " " + c.args + " " +
                                  media_test::ShellQuote(c.out.string()))
                    .ok);
    // Without this check the test would pass for the wrong reason whenever the picture's packet
    // did not reach the output.
    ASSERT_NE(ReadFile(c.out).find("Cover story"), std::string::npos) << "ffmpeg did not embed the picture";
    RunResult listed = RunTool({"markers", c.out.string(), "--format", "json"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Success with no output means the file has no markers of its own; a packet inside the picture
    // is not an error either.
    EXPECT_EQ(listed.out, "");
  }
}

TEST_F(MediaFiles, OutputMustBeTheInputsFormatOrASidecar) {
  const fs::path mp4 = Make("mp4_moov_after_mdat", "in.mp4");
  RunResult refused = SetMarkers(mp4, {"-o", (m_dir / "out.wav").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("out.wav names a WAV or AVI file, but"), std::string::npos) << refused.err;
  // The refusal must come before the output is created, so not even an empty file may stay behind.
  EXPECT_FALSE(fs::exists(m_dir / "out.wav"));

  RunResult sidecar = SetMarkers(mp4, {"-o", (m_dir / "out.xmp").string()});
  ASSERT_EQ(sidecar.status, 0) << sidecar.err;
  // rfind with position 0 can only match at the start, so this reads as "starts with".
  EXPECT_EQ(ReadFile(m_dir / "out.xmp").rfind("<?xpacket begin=", 0), 0u);

  // The reverse direction has to fail: a sidecar holds no media from which an MP4 could be built.
  RunResult fromSidecar = SetMarkers(m_dir / "out.xmp", {"-o", (m_dir / "out2.mp4").string()});
  EXPECT_EQ(fromSidecar.status, 1);
  EXPECT_NE(fromSidecar.err.find("is an XMP sidecar"), std::string::npos) << fromSidecar.err;

  // Ingredients go into media files the same way.
  const fs::path wav = Make("wav", "parent.wav");
  RunResult added = RunTool({"ingredient", "add", wav.string(), (m_dir / "out.xmp").string(), "--to", "1s", "-o",
                             (m_dir / "composed.wav").string()});
  ASSERT_EQ(added.status, 0) << added.err;
  RunResult removed = RunTool({"ingredient", "remove", (m_dir / "composed.wav").string(), "1", "--in-place"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  RunResult listed = RunTool({"ingredient", "list", (m_dir / "composed.wav").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Adding and then removing an ingredient rewrites the metadata twice, yet the audio must still
  // equal that of the parent file.
  EXPECT_EQ(media_test::FrameHashes(m_dir / "composed.wav"), media_test::FrameHashes(wav));
}

// ID3v2 tag sizes use 7 bits per byte, keeping the top bit clear: 1000 is 7 * 128 + 104 and
// becomes 00 00 07 68. Values of 2^28 and above lose their high bits.
std::string Syncsafe(std::uint32_t v) {
  return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// The explicit length keeps the zero bytes. The box is 8 + 8 = 16 bytes long, which is why the
// first damaged case expects its fault at byte 16.
const std::string kFtyp = Box("ftyp", std::string("isom\0\0\0\0", 8));
const std::string kPng("\x89PNG\r\n\x1A\n", 8);

// Damaged and hostile containers: a clear error naming the fault, never a
// crash, a hang or a read out of bounds.
TEST(HostileContainers, GiveClearErrors) {
  // A standard packet that announces an extension by a 32-digit id. The extension segments below
  // repeat the same id, so they are matched to it and fail only on their lengths.
  const std::string extendedStandard =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" "
      "xmpNote:HasExtendedXMP=\"0123456789ABCDEF0123456789ABCDEF\"/></rdf:RDF></x:xmpmeta>";
  // The JPEG segment length is big-endian and includes its own two bytes but not the marker. An
  // 85-byte payload therefore states 87, or 00 57.
  auto app1 = [](const std::string& payload) {
    return std::string("\xFF\xE1", 2) + char((payload.size() + 2) >> 8) + char((payload.size() + 2) & 0xFF) + payload;
  };
  // Each input breaks one rule. "box past the end" states 100 bytes at byte 16 of a 26-byte file.
  // A size field of 1 means that a 64-bit size follows. The RIFF form of 12 bytes is used up by
  // "WAVE" and one chunk header, leaving no room for 100 data bytes. The bad JPEG marker sits at 2
  // + 2 + 4 = 8. The incomplete extension announces 100 bytes and delivers 10, while the other one
  // places its 10 bytes far beyond a total of 10.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"box past the end", kFtyp + Be32(100) + "mdatxx", "box 'mdat' at byte 16 runs past the end of the file"},
      {"64-bit size of 2^63", kFtyp + Be32(1) + "mdat" + std::string("\x80\0\0\0\0\0\0\0", 8), "runs past the end"},
      {"box smaller than its header", kFtyp + Be32(4) + "free", "impossible size 4"},
      {"truncated box header", kFtyp + std::string("\0\0", 2), "truncated box header"},
      {"udta child past its parent", kFtyp + Box("moov", Box("udta", Be32(200) + "XMP_")),
       "runs past the end of its parent box"},
      {"RIFF form past the end", "RIFF" + Le32(1000) + "WAVE" + "fmt " + Le32(0), "truncated: the RIFF form"},
      {"RIFF chunk past the form", "RIFF" + Le32(12) + "WAVE" + "data" + Le32(100), "runs past the end of the RIFF form"},
      {"RF64 without ds64", "RF64" + Le32(0xFFFFFFFF) + "WAVE" + "fmt " + Le32(16) + std::string(24, '\0'),
       "without a ds64 chunk"},
      {"ID3 tag past the end", std::string("ID3\x03\0\0", 6) + Syncsafe(1000) + "abc", "ID3v2 tag runs past"},
      {"ID3 frame past its tag", std::string("ID3\x03\0\0", 6) + Syncsafe(20) + "PRIV" + Be32(100) + std::string(12, '\0'),
       "runs past the end of the tag"},
      {"JPEG segment past the end", std::string("\xFF\xD8\xFF\xE1\x10\x00", 6) + "abc", "runs past the end"},
      {"JPEG bad marker", std::string("\xFF\xD8\xFF\xE0\x00\x04" "ab", 8) + "XX", "bad JPEG marker at byte 8"},
      {"Extended XMP incomplete",
       std::string("\xFF\xD8", 2) + app1(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + extendedStandard) +
           app1(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + "0123456789ABCDEF0123456789ABCDEF" +
                Be32(100) + Be32(0) + "0123456789") +
           "\xFF\xD9",
       "Extended XMP is incomplete"},
      {"Extended XMP chunk outside its part",
       std::string("\xFF\xD8", 2) + app1(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + extendedStandard) +
           app1(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + "0123456789ABCDEF0123456789ABCDEF" +
                Be32(10) + Be32(0xFFFFFFF0u) + "0123456789") +
           "\xFF\xD9",
       "outside the extended part"},
      {"PNG chunk past the end", kPng + Be32(100) + "IHDR" + "abc", "PNG chunk 'IHDR' at byte 8 runs past"},
      {"PNG chunk of 2^31 bytes", kPng + Be32(0x80000000u) + "IHDR", "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      qelmedia::ReadXmpPacketFromBytes(c.bytes, "hostile");
      // Reached only if the damaged input was accepted. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const qelmedia::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      // The name passed with the bytes must open the message, so that a user can see which file is
      // at fault.
      EXPECT_EQ(std::string(e.what()).rfind("hostile: ", 0), 0u) << e.what();
    }
  }
}

TEST(KnownContainers, WithoutXmpReadEmptyAndRf64IsRead) {
  // A recognised container without a packet is a normal result: the format is set, found is false
  // and nothing is thrown.
  auto empty = qelmedia::ReadXmpPacketFromBytes(kFtyp + Box("mdat", "frames"));
  EXPECT_EQ(empty.format, qelmedia::MediaFormat::kIsoMedia);
  EXPECT_FALSE(empty.found);

  // 200,000 empty boxes: read in one pass, no hang.
  std::string boxes = kFtyp;
  // Each box is a bare 8-byte header, the smallest legal size, so the reader moves on by only 8
  // bytes at a time through 1.6 MB.
  for (int i = 0; i < 200000; ++i) boxes += Be32(8) + "free";
  EXPECT_FALSE(qelmedia::ReadXmpPacketFromBytes(boxes).found);

  const std::string packet = PacketWith("audio/wav");
  std::string ds64 = "ds64" + Le32(28) + std::string(28, '\0');
  // 0xFFFFFFFF in the data chunk sends the reader to ds64 for the real size. That size is 0 here,
  // so the _PMX chunk starts right after the data header.
  std::string body = "WAVE" + ds64 + "data" + Le32(0xFFFFFFFFu) + "_PMX" + Le32(std::uint32_t(packet.size())) + packet;
  // ds64: the form size and the data chunk's real size (0).
  std::uint64_t formSize = body.size();
  // The 64-bit form size goes in little-endian at offset 12, after "WAVE", "ds64" and the chunk
  // size, at 4 bytes each.
  for (int i = 0; i < 8; ++i) body[12 + i] = char(formSize >> (8 * i));
  const std::string rf64 = "RF64" + Le32(0xFFFFFFFFu) + body;
  auto read = qelmedia::ReadXmpPacketFromBytes(rf64);
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.packet, packet);
  // Written too: the packet fits the old chunk.
  const std::string written = qelmedia::ReplaceXmpPacketInBytes(rf64, PacketWith("audio/wa"));
  // The new packet is one byte shorter than the old one, and the file still keeps its length.
  EXPECT_EQ(written.size(), rf64.size());
  EXPECT_NE(qelmedia::ReadXmpPacketFromBytes(written).packet.find("audio/wa"), std::string::npos);
}

TEST(KnownContainers, SampleOffsetsFollowAGrownMoov) {
  // moov (with one chunk offset) before mdat: the XMP_ added to moov pushes
  // the media data back, and the offset must follow it.
  const std::string stco = Box("stco", std::string(4, '\0') + Be32(1) + Be32(0));
  const std::string moov =
      Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", stco)))));
  std::string file = Box("ftyp", "qt  " + std::string(4, '\0')) + moov;
  // The media bytes will start after the 8-byte mdat header: ftyp (16) and moov (60) make 76, so
  // the offset is 84.
  const std::uint32_t mediaAt = std::uint32_t(file.size() + 8);
  // This works because stco is the innermost and last box, which makes its single offset the last
  // four bytes of the file so far.
  file.replace(file.size() - 4, 4, Be32(mediaAt));
  file += Box("mdat", "MEDIA");
  const std::string written = qelmedia::ReplaceXmpPacketInBytes(file, PacketWith("video/quicktime"));
  const std::size_t media = written.find("MEDIA");
  // Skips the type (4 bytes), then version, flags and count (8 bytes), to reach the one offset
  // entry.
  const std::size_t offsetAt = written.find("stco") + 4 + 8;
  EXPECT_EQ(Be32(std::uint32_t(media)), written.substr(offsetAt, 4));
  EXPECT_NE(written.find("XMP_"), std::string::npos);
  EXPECT_EQ(qelmedia::ReadXmpPacketFromBytes(written).packet.find("video/quicktime") != std::string::npos, true);
}

}  // namespace
