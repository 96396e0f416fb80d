// The media clock read from files ffmpeg makes, against what ffprobe reads
// in them; and hostile containers, which leave fields open without an
// error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <qelmedia/MediaClock.h>
#include <qelmedia/MediaFile.h>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ShellQuote;
using cli_test::TempDir;
using cli_test::WriteFile;
using media_test::Shell;
using qelmedia::MediaClock;
using qelmedia::Rational;
using qelmedia::ReadMediaClock;
using qelmedia::ReadMediaClockFromBytes;

// Writes an open field as "none", so an absent value and a ratio can be compared as plain strings
// and a failure shows both. The ratio is not reduced here: 4/2 and 2/1 give different text, so
// both sides of a comparison must be in lowest terms.
std::string Text(const std::optional<Rational>& r) {
  return r ? std::to_string(r->numerator) + "/" + std::to_string(r->denominator) : "none";
}

// Puts the fields into one line, so two readings of the same file are compared with a single
// EXPECT_EQ and a difference can be read in the failure message.
std::string Describe(const MediaClock& c) {
  return "rate " + Text(c.frameRate) + (c.dropFrame ? " drop" : "") + " duration " + Text(c.duration) + " timecode " +
         c.startTimecode.value_or("none") + " start " + Text(c.startTime) + " sample rate " +
         (c.sampleRate ? std::to_string(*c.sampleRate) : "none");
}

// Divides both parts by their greatest common divisor: 25600 and 12800 share 12800 and give 2/1.
// The two must not both be zero, for then the divisor is zero too.
Rational Reduced(std::int64_t num, std::int64_t den) {
  const std::int64_t g = std::gcd(num, den);
  return {num / g, den / g};
}

// "30000/1001" as ffprobe writes rates and time bases.
Rational ParseRatio(const std::string& text) {
  // The text must have the form "num/den". For the empty text that Field() gives for a missing
  // key, std::stoll throws, which fails the test instead of comparing a made-up rate.
  const std::size_t slash = text.find('/');
  return Reduced(std::stoll(text.substr(0, slash)), std::stoll(text.substr(slash + 1)));
}

// Rounds to a double, so it serves for ordering and for checks with a tolerance; exact equality
// goes through Text().
double Seconds(const Rational& r) { return double(r.numerator) / double(r.denominator); }

// One file for ffmpeg to make and what to expect of it beyond ffprobe's answers. The name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
struct ClockCase {
  const char* name;
  const char* extension;
  const char* ffmpegArgs;  // inputs and options
  // When false, the duration is held only against ffprobe's format duration, within the tolerance.
  // Still pictures return before either check.
  bool exactDuration;      // the duration equals the longest stream's duration_ts * time_base
  const char* startTime;   // expected start ("" when the file has none)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClockCase. Without it the parameter would be printed as raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// The start times are exact ratios in lowest terms, since they are compared as text. 10:00:00:12
// at 25 frames per second is frame 36000 * 25 + 12 = 900012, hence "900012/25". The quotes around
// drop-frame timecodes are for the shell, which would end the command at the semicolon.
const std::vector<ClockCase>& ClockCases() {
  static const std::vector<ClockCase> cases = {
      {"mp4_25_with_audio", "mp4",
       "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=duration=2:sample_rate=48000 "
       "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest",
       true, ""},
      {"mov_24", "mov", "-f lavfi -i testsrc=size=64x48:rate=24:duration=2 -c:v mpeg4", true, ""},
      // 01:00:00;00 drop-frame is frame 107892: 107892 * 1001 / 30000 s.
      {"mov_2997_drop_frame_timecode", "mov",
       "-f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=2 -c:v mpeg4 -timecode '01:00:00;00'", true,
       "8999991/2500"},
      {"mp4_2997_drop_frame_timecode", "mp4",
       "-f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=2 -c:v mpeg4 -timecode '01:00:00;00'", true,
       "8999991/2500"},
      {"mov_25_timecode", "mov", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg4 -timecode 10:00:00:12",
       true, "900012/25"},
      {"mp4_fragmented", "mp4",
       "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -c:v mpeg4 -g 10 -movflags frag_keyframe+empty_moov", true,
       ""},
      // ffmpeg stretches the first video sample by the audio's delay.
      {"mp4_fragmented_with_audio", "mp4",
       "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=duration=2:sample_rate=48000 "
       "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest -movflags frag_keyframe+empty_moov",
       true, ""},
      {"m4a", "m4a", "-f lavfi -i sine=duration=2:sample_rate=44100 -c:a aac", true, ""},
      // 172800000 samples at 48 kHz: one hour.
      {"wav_bext", "wav",
       "-f lavfi -i sine=duration=2:sample_rate=48000 -write_bext 1 -metadata time_reference=172800000", true,
       "3600/1"},
      {"rf64", "wav", "-f lavfi -i sine=duration=1:sample_rate=96000 -c:a pcm_s24le -rf64 always", true, ""},
      {"avi", "avi",
       "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=duration=2 -map 0:v -map 1:a "
       "-c:v mjpeg -c:a pcm_s16le -shortest",
       true, ""},
      {"mp3_cbr_info_header", "mp3", "-f lavfi -i sine=duration=2 -c:a libmp3lame -b:a 128k", true, ""},
      {"mp3_vbr_xing_header", "mp3", "-f lavfi -i sine=duration=2:sample_rate=22050 -ac 1 -c:a libmp3lame -q:a 5",
       true, ""},
      // Without a Xing/Info header the length is estimated from the bit
      // rate, as ffprobe does too.
      {"mp3_cbr_estimate", "mp3", "-f lavfi -i sine=duration=3 -c:a libmp3lame -b:a 128k -write_xing 0", false, ""},
      {"png", "png", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -frames:v 1", false, ""},
      {"jpeg", "jpg", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -frames:v 1", false, ""},
  };
  return cases;
}

// Gives a JSON value that is not an object when ffprobe fails or prints something unparsable, so
// callers need one is_object() check for both.
nlohmann::json Probe(const fs::path& file) {
  media_test::ShellResult r =
      Shell("ffprobe -v error -show_streams -show_format -of json " + ShellQuote(file.string()));
  if (!r.ok) return nullptr;
  // The last argument turns exceptions off: bad text yields a discarded value, which is not an
  // object either.
  return nlohmann::json::parse(r.out, nullptr, false);
}

// Looks before indexing, because operator[] on a const JSON object may not be given a missing key.
// A value that is not a string also comes back as "", so numbers such as duration_ts are read
// directly.
std::string Field(const nlohmann::json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : "";
}

class ClockFromFfmpeg : public ::testing::TestWithParam<ClockCase> {};

// Makes the file, takes the expected fields from ffprobe's streams and compares them one by one
// with the clock. The start time alone is expected from the table.
TEST_P(ClockFromFfmpeg, MatchesFfprobe) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe"))
    GTEST_SKIP() << "needs ffmpeg and ffprobe";
  const ClockCase& c = GetParam();
  TempDir dir;
  // ffmpeg picks the container from the output file's extension, so the extension is part of the
  // case and not just a label.
  const fs::path file = dir / (std::string("media.") + c.extension);
  ASSERT_TRUE(Shell(std::string("ffmpeg -nostdin -loglevel error -y ") + c.ffmpegArgs + " " + ShellQuote(file.string())).ok)
      << "ffmpeg could not make " << c.name;
  const nlohmann::json probe = Probe(file);
  ASSERT_TRUE(probe.is_object());
  const MediaClock clock = ReadMediaClock(file.string());
  // The path and the in-memory readers must agree on every field Describe() prints; the checks
  // below then need only one of the two clocks.
  EXPECT_EQ(Describe(clock), Describe(ReadMediaClockFromBytes(cli_test::ReadFile(file))));

  std::optional<Rational> rate, longest;
  std::optional<std::uint32_t> sampleRate;
  std::string timecode;
  // ffprobe lists a still picture as a video stream with a frame rate. The clock must not report
  // one, so the rate is not collected for stills.
  const bool still = std::string(c.extension) == "png" || std::string(c.extension) == "jpg";
  // The first video stream gives the rate, the first audio stream the sample rate and the first
  // non-empty tag the timecode. The length is the longest over all streams that state one,
  // whatever their type.
  for (const auto& stream : probe["streams"]) {
    const std::string type = Field(stream, "codec_type");
    if (type == "video" && !rate && !still) rate = ParseRatio(Field(stream, "r_frame_rate"));
    if (type == "audio" && !sampleRate) sampleRate = std::uint32_t(std::stoul(Field(stream, "sample_rate")));
    if (stream.contains("tags") && timecode.empty()) timecode = Field(stream["tags"], "timecode");
    if (stream.contains("duration_ts") && stream["duration_ts"].is_number()) {
      const Rational base = ParseRatio(Field(stream, "time_base"));
      // Multiplying before reducing keeps the length exact: 25600 ticks with a time base of
      // 1/12800 become 25600/12800, then 2/1.
      const Rational length = Reduced(stream["duration_ts"].get<std::int64_t>() * base.numerator, base.denominator);
      if (!longest || Seconds(length) > Seconds(*longest)) longest = length;
    }
  }
  EXPECT_EQ(Text(clock.frameRate), Text(rate));
  EXPECT_EQ(clock.sampleRate, sampleRate);
  EXPECT_EQ(clock.startTimecode.value_or(""), timecode);
  // The semicolon before the frames marks drop-frame in the text. Without a timecode find()
  // returns npos, and the flag is expected to be false.
  EXPECT_EQ(clock.dropFrame, timecode.find(';') != std::string::npos);
  EXPECT_EQ(clock.startTime ? Text(clock.startTime) : "", c.startTime);
  // Stills end here with all fields open; the duration checks below would fail for them.
  if (still) {
    EXPECT_TRUE(clock.IsEmpty());
    return;
  }
  ASSERT_TRUE(clock.duration) << "no duration";
  const std::string formatDuration = Field(probe["format"], "duration");
  ASSERT_FALSE(formatDuration.empty());
  // ffprobe prints seconds with six decimals, so an exact ratio can differ from the text in the
  // last digit. The tolerance is one and a half units of that digit.
  EXPECT_LE(std::fabs(Seconds(*clock.duration) - std::stod(formatDuration)), 1.5e-6)
      << Text(clock.duration) << " against " << formatDuration;
  // Compared as text, so the clock must give the very same ratio in lowest terms, not merely a
  // close one.
  if (c.exactDuration) {
    ASSERT_TRUE(longest);
    EXPECT_EQ(Text(clock.duration), Text(longest));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ClockFromFfmpeg, ::testing::ValuesIn(ClockCases()),
                         [](const ::testing::TestParamInfo<ClockCase>& param) { return std::string(param.param.name); });

// Drop-frame and wrapped timecodes as ffmpeg writes them into tmcd and
// ffprobe reads them back: the frame numbers around the dropped ones.
TEST(MediaClock, TimecodeTextMatchesFfprobe) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe"))
    GTEST_SKIP() << "needs ffmpeg and ffprobe";
  struct Case {
    const char* rate;
    const char* timecode;
  };
  // At 30000/1001 the labels ;00 and ;01 are skipped each minute except every tenth. So
  // 00:00:59;29 is frame 1799 and 00:01:00;02 is frame 1800, while 00:09:59;29 (17981) is followed
  // directly by 00:10:00;00 (17982). At 60000/1001 four labels are skipped, which makes ;04 the
  // first of minute one. The colon cases drop nothing.
  const Case cases[] = {{"30000/1001", "00:00:00;00"}, {"30000/1001", "00:00:59;29"}, {"30000/1001", "00:01:00;02"},
                        {"30000/1001", "00:09:59;29"}, {"30000/1001", "00:10:00;00"}, {"30000/1001", "23:59:59;29"},
                        {"60000/1001", "00:01:00;04"}, {"60000/1001", "00:19:59;59"}, {"24000/1001", "00:59:59:23"},
                        {"25", "23:59:59:24"}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " " + c.timecode);
    const fs::path file = dir / "tc.mov";
    // A fifth of a second is enough, as only the first frame's timecode matters. The same path is
    // reused, with -y overwriting the file of the round before.
    ASSERT_TRUE(Shell(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=32x32:rate=") + c.rate +
                      ":duration=0.2 -c:v mpeg4 -timecode '" + c.timecode + "' " + ShellQuote(file.string()))
                    .ok);
    const nlohmann::json probe = Probe(file);
    ASSERT_TRUE(probe.is_object());
    // Checked before our own reader, so that a timecode ffmpeg stored differently shows up here
    // and not only as a reader's mistake.
    EXPECT_EQ(Field(probe["streams"][0]["tags"], "timecode"), c.timecode);
    EXPECT_EQ(ReadMediaClock(file.string()).startTimecode.value_or("none"), c.timecode);
  }
}

// A chapter track that runs past the sound (ffmpeg keeps a chapter's end as
// given, and the movie header with it): the media ends with its sound, as
// ffprobe's stream says, not with the movie header.
TEST(MediaClock, ChapterTrackPastTheSoundDoesNotLengthenTheMedia) {
  if (!media_test::HaveProgram("ffmpeg") || !media_test::HaveProgram("ffprobe"))
    GTEST_SKIP() << "needs ffmpeg and ffprobe";
  TempDir dir;
  // The chapter ends at 20000 ticks of 1/1000 s, which is 20 s, well past the 7.5 s of sound made
  // below.
  WriteFile(dir / "chapters.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=20000\ntitle=All\n");
  const fs::path file = dir / "long.m4a";
  // The first input supplies the sound and the second only its chapters, through -map_chapters 1.
  ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=r=48000:d=7.5 -i " +
                    ShellQuote((dir / "chapters.txt").string()) + " -map 0 -map_chapters 1 -c:a aac " +
                    ShellQuote(file.string()))
                  .ok);
  const nlohmann::json probe = Probe(file);
  ASSERT_TRUE(probe.is_object());
  double sound = 0;
  for (const auto& stream : probe["streams"])
    if (Field(stream, "codec_type") == "audio") sound = std::stod(Field(stream, "duration"));
  // Also catches a file without an audio stream, for which the length stays 0.
  ASSERT_GT(sound, 7.0);
  // The test proves something only while the movie is longer than its sound. If ffmpeg stopped
  // writing it so, the comparison below would pass for a reader that trusts the movie header.
  ASSERT_GT(std::stod(Field(probe["format"], "duration")), 19.0) << "ffmpeg no longer lengthens the movie";
  const MediaClock clock = ReadMediaClock(file.string());
  ASSERT_TRUE(clock.duration);
  EXPECT_NEAR(double(clock.duration->numerator) / double(clock.duration->denominator), sound, 0.001);
}

// Small ISO files built field by field: one track, its sample table, and
// a tmcd sample.
std::string Be32(std::uint64_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// The braces build a string of exactly two bytes, zero bytes included, where a C string would end
// at the first zero. Higher bits of the value are dropped.
std::string Be16(std::uint32_t v) { return {char(v >> 8), char(v)}; }
// Little-endian, as RIFF files store numbers: 48000 is 0xBB80 and becomes 80 BB 00 00.
std::string Le32(std::uint64_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(std::uint32_t v) { return {char(v), char(v >> 8)}; }
// The size counts the eight bytes of size and type as well: a content of 12 bytes gives a box of
// 20. The type must have exactly four characters.
std::string Box(const std::string& type, const std::string& content) { return Be32(8 + content.size()) + type + content; }
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// The defaults agree with each other: 50 samples of 512 ticks make 25600 ticks, at 12800 per
// second 2 s and 25 frames per second, and the movie's 2000/1000 is 2 s too. A case that changes
// one field therefore damages just one source of the answer.
struct IsoTrack {
  std::string handler = "vide";
  std::uint32_t movieTimescale = 1000, movieDuration = 2000;
  std::uint32_t mediaTimescale = 12800, mediaDuration = 25600;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stts = {{50, 512}};
  std::optional<std::uint32_t> sttsCount;  // the count the box states, when not the entries'
  // Used only with the "tmcd" handler, except that tmcdFrame is written to mdat for every track.
  // Frame 107892 at 30 drop-frame is 01:00:00;00: 3600 * 30 less the 108 labels dropped in an
  // hour.
  std::uint32_t tmcdFlags = 1, tmcdTimescale = 30000, tmcdFrameDuration = 1001, tmcdFps = 30, tmcdFrame = 107892;
  std::optional<std::uint32_t> tmcdOffset;  // chunk offset; default: the sample in mdat
};

// Puts mdat before moov, so the sample's offset is known before the table that states it is built,
// and does not depend on the size of moov.
std::string MakeIso(const IsoTrack& t) {
  const std::string ftyp = Box("ftyp", "isom" + Be32(0) + "isom");
  const std::string mdat = Box("mdat", Be32(t.tmcdFrame));
  // The stated count may differ from the entries that follow, which lets a case claim more entries
  // than the box holds.
  std::string stts = Be32(0) + Be32(t.sttsCount.value_or(std::uint32_t(t.stts.size())));
  for (auto [count, delta] : t.stts) stts += Be32(count) + Be32(delta);
  std::string entry;
  if (t.handler == "tmcd")
    entry = Box("tmcd", Zeros(6) + Be16(1) + Be32(0) + Be32(t.tmcdFlags) + Be32(t.tmcdTimescale) +
                            Be32(t.tmcdFrameDuration) + std::string(1, char(t.tmcdFps)) + Zeros(1));
  else
    entry = Box("mp4v", Zeros(6) + Be16(1) + Zeros(70));
  // The sample follows mdat's eight-byte header: ftyp takes 20 bytes, so it lies at offset 28.
  const std::uint32_t sampleAt = std::uint32_t(ftyp.size() + 8);
  // stsz and stco describe the single four-byte sample in mdat, however many samples stts counts.
  const std::string stbl =
      Box("stbl", Box("stsd", Be32(0) + Be32(1) + entry) + Box("stts", stts) +
                      Box("stsz", Be32(0) + Be32(4) + Be32(1)) + Box("stco", Be32(0) + Be32(1) + Be32(t.tmcdOffset.value_or(sampleAt))));
  const std::string mdia = Box("mdia", Box("mdhd", Be32(0) + Be32(0) + Be32(0) + Be32(t.mediaTimescale) +
                                                      Be32(t.mediaDuration) + Be32(0)) +
                                           Box("hdlr", Be32(0) + Be32(0) + t.handler + Zeros(13)) +
                                           Box("minf", stbl));
  // The track's length is in the movie's time scale, not the media's. With a movie time scale of
  // zero, only the mdhd pair still yields seconds: 25600/12800.
  const std::string trak = Box("trak", Box("tkhd", Be32(3) + Be32(0) + Be32(0) + Be32(1) + Be32(0) + Be32(t.movieDuration) + Zeros(60)) + mdia);
  const std::string moov =
      Box("moov", Box("mvhd", Be32(0) + Be32(0) + Be32(0) + Be32(t.movieTimescale) + Be32(t.movieDuration) + Zeros(80)) + trak);
  return ftyp + mdat + moov;
}

// Always 9600 bytes of data: with a block of 2 bytes that is 4800 samples, at 48000 Hz 1/10 s. No
// pad byte is written, so a bext content must have an even length.
std::string MakeWav(std::uint32_t rate, std::uint16_t blockAlign, const std::string& bext) {
  const std::string fmt = "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(rate) + Le32(rate * 2) + Le16(blockAlign) + Le16(16);
  const std::string data = "data" + Le32(9600) + Zeros(9600);
  const std::string body = "WAVE" + fmt + (bext.empty() ? "" : "bext" + Le32(bext.size()) + bext) + data;
  return "RIFF" + Le32(body.size()) + body;
}

// The main header is fixed at 40000 microseconds per frame and 50 frames, which is 2 s. Only the
// stream header takes the arguments, so "2/1" is still expected when its scale, rate or length is
// unusable.
std::string MakeAvi(std::uint32_t scale, std::uint32_t rate, std::uint32_t length) {
  const std::string avih = "avih" + Le32(56) + Le32(40000) + Zeros(12) + Le32(50) + Zeros(36);
  const std::string strh = "strh" + Le32(56) + "vidsMJPG" + Zeros(12) + Le32(scale) + Le32(rate) + Le32(0) + Le32(length) + Zeros(20);
  // A LIST size counts the four letters of the list's type but not its own eight-byte header.
  const std::string strl = "LIST" + Le32(4 + strh.size()) + "strl" + strh;
  const std::string hdrl = "LIST" + Le32(4 + avih.size() + strl.size()) + "hdrl" + avih + strl;
  const std::string body = "AVI " + hdrl + "LIST" + Le32(4) + "movi";
  return "RIFF" + Le32(body.size()) + body;
}

// The bytes are a std::string because they hold zeros. The expected values are texts in the form
// Text() gives.
struct HostileCase {
  const char* name;
  std::string bytes;
  const char* frameRate;  // expected fields, "none" when open
  const char* duration;
  const char* startTimecode;
};

// Prints the name only; otherwise a failure would dump the bytes of the file.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<HostileCase> HostileCases() {
  // Expected rates: deltas of 10 * 1000 and 10 * 2000 are 20 samples in 30000 ticks, averaging
  // 20/1. An odd first or last sample is ignored: 48 samples of 512 at 12800 give 25/1. With
  // differing deltas inside, all count: 50 samples in 26898 ticks give 640000/26898 =
  // 320000/13449. Huge counts add up past 64 bits and leave the rate open.
  auto iso = [](auto change) {
    IsoTrack t;
    change(t);
    return MakeIso(t);
  };
  // A timecode track has no video rate, hence "none" throughout. Frame 25 * 86400 + 3 is three
  // frames past a day and wraps to 00:00:00:03 with flag 2. Without that flag, 0xFFFFFFFF frames
  // at 25 are over 47000 hours, which two digits cannot hold, so the timecode stays open, as it
  // does for drop-frame at 25.
  auto tmcd = [](auto change) {
    IsoTrack t;
    t.handler = "tmcd";
    change(t);
    return MakeIso(t);
  };
  const std::string whole = MakeIso({});
  // The well-formed file comes first: if it fails, the builder or the reader is wrong in general,
  // and the damaged cases after it say little.
  return {
      {"iso_well_formed", whole, "25/1", "2/1", "none"},
      {"iso_zero_time_scales", iso([](IsoTrack& t) { t.movieTimescale = t.mediaTimescale = 0; }), "none", "none", "none"},
      {"iso_zero_movie_time_scale_track_length", iso([](IsoTrack& t) { t.movieTimescale = 0; }), "25/1", "2/1", "none"},
      {"iso_zero_sample_delta", iso([](IsoTrack& t) { t.stts = {{50, 0}}; }), "none", "2/1", "none"},
      {"iso_huge_sample_counts", iso([](IsoTrack& t) { t.stts = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu}}; }),
       "none", "2/1", "none"},
      {"iso_stts_count_beyond_box", iso([](IsoTrack& t) { t.sttsCount = 0xFFFFFFFFu; }), "none", "2/1", "none"},
      {"iso_stts_count_one_past_box", iso([](IsoTrack& t) { t.sttsCount = 2; }), "none", "2/1", "none"},
      {"iso_variable_deltas_average", iso([](IsoTrack& t) { t.stts = {{10, 1000}, {10, 2000}}; t.mediaTimescale = 30000; }),
       "20/1", "2/1", "none"},
      {"iso_last_sample_shorter", iso([](IsoTrack& t) { t.stts = {{99, 1001}, {1, 500}}; t.mediaTimescale = 30000; }),
       "30000/1001", "2/1", "none"},
      {"iso_first_sample_longer", iso([](IsoTrack& t) { t.stts = {{1, 786}, {48, 512}, {1, 300}}; }), "25/1", "2/1", "none"},
      {"iso_two_deltas_inside", iso([](IsoTrack& t) { t.stts = {{1, 786}, {20, 512}, {2, 1024}, {27, 512}}; }),
       "320000/13449", "2/1", "none"},
      {"iso_unknown_movie_duration", iso([](IsoTrack& t) { t.movieDuration = 0xFFFFFFFFu; }), "25/1", "2/1", "none"},
      {"iso_truncated_file", whole.substr(0, whole.size() - 10), "none", "none", "none"},
      {"iso_box_size_past_end", whole.substr(0, 40) + Be32(0xFFFFFFF0u) + "moov", "none", "none", "none"},
      {"tmcd_drop_frame", tmcd([](IsoTrack&) {}), "none", "2/1", "01:00:00;00"},
      {"tmcd_offset_outside_file", tmcd([](IsoTrack& t) { t.tmcdOffset = 0xFFFFFFF0u; }), "none", "2/1", "none"},
      {"tmcd_offset_at_last_bytes", tmcd([](IsoTrack& t) { t.tmcdOffset = std::uint32_t(MakeIso({}).size() - 2); }),
       "none", "2/1", "none"},
      {"tmcd_zero_rate", tmcd([](IsoTrack& t) { t.tmcdFps = 0; t.tmcdFrameDuration = 0; }), "none", "2/1", "none"},
      {"tmcd_drop_frame_at_25", tmcd([](IsoTrack& t) { t.tmcdFps = 25; t.tmcdTimescale = 25; t.tmcdFrameDuration = 1; }),
       "none", "2/1", "none"},
      {"tmcd_wraps_at_24_hours",
       tmcd([](IsoTrack& t) { t.tmcdFlags = 2; t.tmcdFps = 25; t.tmcdTimescale = 25; t.tmcdFrameDuration = 1; t.tmcdFrame = 25 * 86400 + 3; }),
       "none", "2/1", "00:00:00:03"},
      {"tmcd_past_99_hours",
       tmcd([](IsoTrack& t) { t.tmcdFlags = 0; t.tmcdFps = 25; t.tmcdTimescale = 25; t.tmcdFrameDuration = 1; t.tmcdFrame = 0xFFFFFFFFu; }),
       "none", "2/1", "none"},
      {"tmcd_counter", tmcd([](IsoTrack& t) { t.tmcdFlags = 8; }), "none", "2/1", "none"},
      {"avi_scale_zero", MakeAvi(0, 25, 50), "none", "2/1", "none"},
      {"avi_rate_zero", MakeAvi(1, 0, 50), "none", "2/1", "none"},
      {"avi_length_zero_main_header", MakeAvi(1001, 30000, 0), "30000/1001", "2/1", "none"},
      {"avi_huge_length", MakeAvi(0xFFFFFFFFu, 1, 0xFFFFFFFFu), "1/4294967295", "2/1", "none"},
      {"wav_block_align_zero", MakeWav(48000, 0, ""), "none", "none", "none"},
      {"wav_rate_zero", MakeWav(0, 2, ""), "none", "none", "none"},
      {"wav_short_bext", MakeWav(48000, 2, Zeros(100)), "none", "1/10", "none"},
      {"wav_truncated", MakeWav(48000, 2, "").substr(0, 60), "none", "none", "none"},
      {"mp3_no_frame_after_tag", "ID3\x03" + Zeros(2) + std::string("\0\0\0\x0A", 4) + Zeros(10) + std::string(5000, 'x'),
       "none", "none", "none"},
      {"mp3_tag_past_end", "ID3\x03" + Zeros(2) + std::string("\x7F\x7F\x7F\x7F", 4) + Zeros(10), "none", "none",
       "none"},
      {"unknown", std::string(100, 'u'), "none", "none", "none"},
  };
}

class HostileClock : public ::testing::TestWithParam<HostileCase> {};

// Needs no outside programs. Damage must neither throw nor spoil the other fields: a zero sample
// delta, for instance, opens the rate but keeps the duration of 2/1.
TEST_P(HostileClock, LeavesDamagedFieldsOpen) {
  const HostileCase& c = GetParam();
  // Declared outside the macro, as a variable made inside ASSERT_NO_THROW would be gone when the
  // fields are compared.
  MediaClock clock;
  ASSERT_NO_THROW(clock = ReadMediaClockFromBytes(c.bytes));
  EXPECT_EQ(Text(clock.frameRate), c.frameRate);
  EXPECT_EQ(Text(clock.duration), c.duration);
  EXPECT_EQ(clock.startTimecode.value_or("none"), c.startTimecode);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileClock, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// Separates a file that cannot be read, which throws, from one that can be read but holds nothing,
// which gives an empty clock.
TEST(MediaClock, UnreadableFileRaises) {
  TempDir dir;
  EXPECT_THROW(ReadMediaClock((dir / "missing.mp4").string()), qelmedia::MediaError);
  EXPECT_THROW(ReadMediaClock(dir.Path().string()), qelmedia::MediaError);
  WriteFile(dir / "empty.mp4", "");
  EXPECT_TRUE(ReadMediaClock((dir / "empty.mp4").string()).IsEmpty());
}

}  // namespace
