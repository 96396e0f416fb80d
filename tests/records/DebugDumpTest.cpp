// debug_Dump output is compared byte for byte with the expected printout.
#include <qelchrono/XMPKeywordData.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/XMPTrack.h>

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

using qelchrono::XMPCuePointParam;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPQELTagDescription;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;

namespace {

// One second in ticks: the dumps print this value as 1.000000000000000 secs.
constexpr std::int64_t kSecond = 254016000000LL;
// The largest tick count doubles as the "unspecified" mark. The dumps still print its value in
// seconds and then add TIME_UNSPECIFIED.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Returns what debug_Dump writes to standard output. GoogleTest allows one capture at a time, so
// value.debug_Dump() must not start another, and nothing else should print between the two calls
// or it would end up in the compared text.
template <class T>
std::string DumpOf(const T& value) {
  testing::internal::CaptureStdout();
  value.debug_Dump();
  return testing::internal::GetCapturedStdout();
}

// Each call may be used as a fresh keyword, because the dump shows name, payload, colour and index
// but not the identifier, which differs from one keyword to the next. The colour has its top bit
// set, so as a signed 32-bit value it is 4279312947 - 4294967296 = -15654349, the number the dump
// prints.
XMPKeywordData BlueKeyword() {
  return XMPKeywordData("Blue",
                        XMPKeywordExtension(XMPQELTagDescription("sky", static_cast<std::int32_t>(0xFF112233u), 2)));
}

// Used on its own for the keyword test and again as a part of kRecordDump. The blank lines and the
// uneven column of the values belong to the format, so any change here has to follow debug_Dump.
// As a plain pointer to a literal it is ready before kRecordDump, which is built at start-up,
// reads it.
const char* const kKeywordDump =
    "      [DEBUG qelchrono::XMPKeywordData::debug_Dump()] Entering\n"
    "        m_Name=                         'Blue'\n"
    "\n"
    "        m_Extension:\n"
    "      [DEBUG qelchrono::XMPKeywordExtension::debug_Dump()] Entering\n"
    "\n"
    "      [DEBUG qelchrono::XMPQELTagDescription::debug_Dump()] Entering\n"
    "\n"
    "        m_Payload=                         'sky'\n"
    "        m_ARGBColor=                       '-15654349'\n"
    "        m_Index=                           '2'\n"
    "\n"
    "      [DEBUG qelchrono::XMPQELTagDescription::debug_Dump()] Exiting\n"
    "\n"
    "\n"
    "      [DEBUG qelchrono::XMPKeywordExtension::debug_Dump()] Exiting\n"
    "\n"
    "\n"
    "      [DEBUG qelchrono::XMPKeywordData::debug_Dump()] Exiting\n"
    "\n";

// Fills nearly every field with a different value, so that a field printed under the wrong label
// changes the dump. The start has the rate 30000/1001 and the duration 25/1 to keep the two rates
// apart, and the duration is kMax to bring out the TIME_UNSPECIFIED suffix. The null last argument
// shows up as empty text.
XMPTemporalMetadataInfo RecordWithCuePointsAndKeyword() {
  XMPTemporalMetadataInfo info("Intro", "first", kSecond, 30000, 1001, kMax, 25, 1, "Chapter", "loc", "tgt",
                               "Event", {XMPCuePointParam("k1", "v1"), XMPCuePointParam("k2", "v2")}, "Ann", "0.9",
                               "id-1", nullptr);
  // Keywords are not a constructor argument and have to be added afterwards. The track test below
  // builds a similar record without this step and so expects an empty keyword list.
  info.AddKeyword(BlueKeyword());
  return info;
}

// Tick counts are padded to 15 characters and seconds to 20. Longer values, such as the 19 digits
// of kMax, are printed in full and push the rest of the line to the right. Cue points and keywords
// are numbered from 1. The first part is wrapped in std::string because two character pointers
// cannot be joined with +.
const std::string kRecordDump = std::string(
    "          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Entering\n"
    "            m_infoForm=                      '1' = 'kInfoForm_Marker'\n"
    "            m_name=                          'Intro'\n"
    "            m_comment=                       'first'\n"
    "            m_markerID=                      'id-1'\n"
    "            m_reportedContainingInstanceID=  ''\n"
    "            m_reportedTrackName=             ''\n"
    "            m_reportedTrackType=             ''\n"
    "            m_startTime=                     '   254016000000'='   1.000000000000000 secs'\n"
    "            m_startTimeFrameRateNumerator=   '30000'\n"
    "            m_startTimeFrameRateDenominator= '1001'\n"
    "            m_duration=                      '9223372036854775807'='36310201.077313147485256 secs'"
    "='TIME_UNSPECIFIED'\n"
    "            m_durationFrameRateNumerator=    '25'\n"
    "            m_durationFrameRateDenominator=  '1'\n"
    "            m_reportedClippedStartTime=      '              0'='   0.000000000000000 secs'\n"
    "            m_reportedClippedDuration=       '              0'='   0.000000000000000 secs'\n"
    "            m_reportedPartMapping=           ''\n"
    "            m_markerType=                    'Chapter'\n"
    "            m_location=                      'loc'\n"
    "            m_target=                        'tgt'\n"
    "            m_cuePointType=                  'Event'\n"
    "            m_cuePointParamList:\n"
    "              CuePoint[1]:\n"
    "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Entering\n"
    "                  m_key=   'k1'\n"
    "                  m_value= 'v1'\n"
    "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Exiting\n"
    "\n"
    "              CuePoint[2]:\n"
    "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Entering\n"
    "                  m_key=   'k2'\n"
    "                  m_value= 'v2'\n"
    "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Exiting\n"
    "\n"
    "            m_speaker=                       'Ann'\n"
    "            m_probability=                   '0.9'\n"
    "            m_componentMetadataInstanceId=   ''\n"
    "            m_KeywordList:\n"
    "              Keyword[1]:\n") +
    kKeywordDump +
    "          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Exiting\n"
    "\n";

// A reversed marker without cue points or keywords, as dumped inside a track.
const char* const kReversedMarkerDump =
    "          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Entering\n"
    "            m_infoForm=                      '1' = 'kInfoForm_Marker'\n"
    "            m_name=                          'back'\n"
    "            m_comment=                       ''\n"
    "            m_markerID=                      ''\n"
    "            m_reportedContainingInstanceID=  ''\n"
    "            m_reportedTrackName=             ''\n"
    "            m_reportedTrackType=             ''\n"
    "            m_startTime=                     '  -381024000000'='  -1.500000000000000 secs'\n"
    "            m_startTimeFrameRateNumerator=   '0'\n"
    "            m_startTimeFrameRateDenominator= '0'\n"
    "            m_duration=                      '   127008000000'='   0.500000000000000 secs'\n"
    "            m_durationFrameRateNumerator=    '0'\n"
    "            m_durationFrameRateDenominator=  '0'\n"
    "            m_reportedClippedStartTime=      '              0'='   0.000000000000000 secs'\n"
    "            m_reportedClippedDuration=       '              0'='   0.000000000000000 secs'\n"
    "            m_reportedPartMapping=           '(debug:reversed)'\n"
    "            m_markerType=                    ''\n"
    "            m_location=                      ''\n"
    "            m_target=                        ''\n"
    "            m_cuePointType=                  ''\n"
    "            m_cuePointParamList:\n"
    "            m_speaker=                       ''\n"
    "            m_probability=                   ''\n"
    "            m_componentMetadataInstanceId=   ''\n"
    "            m_KeywordList:\n"
    "          [DEBUG qelchrono::XMPTemporalMetadataInfo::debug_Dump()] Exiting\n"
    "\n";

// A negative duration describes a marker that runs backwards. The record stores it turned round:
// start -1 s and duration -0.5 s become start -1.5 s (-381024000000 ticks) and duration 0.5 s
// (127008000000 ticks), and the part mapping reads (debug:reversed). This constructor takes no
// frame rates, so they are dumped as 0, and both null texts as empty.
XMPTemporalMetadataInfo ReversedMarker() {
  return XMPTemporalMetadataInfo("back", "", -kSecond, -kSecond / 2, "", "", "", "", {}, "", "", nullptr, nullptr);
}

}  // namespace

TEST(DebugDump, Keyword) { EXPECT_EQ(DumpOf(BlueKeyword()), kKeywordDump); }

TEST(DebugDump, CuePoint) {
  EXPECT_EQ(DumpOf(XMPCuePointParam("key", "value")),
            "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Entering\n"
            "                  m_key=   'key'\n"
            "                  m_value= 'value'\n"
            "                [DEBUG qelchrono::XMPCuePointParam::debug_Dump] Exiting\n"
            "\n");
}

TEST(DebugDump, RecordWithCuePointsAndKeywords) { EXPECT_EQ(DumpOf(RecordWithCuePointsAndKeyword()), kRecordDump); }

// A track without markers prints no marker heading at all, unlike a record, which prints its list
// labels even when the lists are empty.
TEST(DebugDump, DefaultTrackHasRateOneOverOneAndNoMarkers) {
  EXPECT_EQ(DumpOf(XMPTrack()),
            "      [DEBUG qelchrono::XMPTrack::debug_Dump()] Entering\n"
            "        m_TrackName=                         ''\n"
            "        m_TrackType=                         ''\n"
            "        m_FrameRateNumerator=   '1'\n"
            "        m_FrameRateDenominator= '1'\n"
            "      [DEBUG qelchrono::XMPTrack::debug_Dump()] Exiting\n"
            "\n");
}

// Markers are keyed by their start time. kMax is the largest 64-bit value, so a marker with an
// unspecified start sorts behind every other one without special handling. The frame rate
// numerator is kMax too, which shows that it gets the same suffix as a time.
TEST(DebugDump, TrackPrintsMarkersInKeyOrderWithUnspecifiedKeyLast) {
  XMPTrack track("Chapters", "Chapter", kMax, 1);
  const XMPTemporalMetadataInfo unspecified = RecordWithCuePointsAndKeyword();
  // Same values as the record above except for the start, which is kMax instead of one second. The
  // cue points are taken from that record; its keyword is not carried over.
  XMPTemporalMetadataInfo atMax("Intro", "first", kMax, 30000, 1001, kMax, 25, 1, "Chapter", "loc", "tgt", "Event",
                                unspecified.GetCuePointParamList(), "Ann", "0.9", "id-1", nullptr);
  // Added in the opposite order to the one expected in the dump, so the test fails if markers are
  // printed in the order they were added.
  track.AddMarker(atMax);
  track.AddMarker(ReversedMarker());

  // The expected text is derived from kRecordDump by three edits. Each searched piece must occur
  // there exactly as written: if find returns npos, replace throws std::out_of_range and the test
  // ends at that point.
  std::string expectedAtMax = kRecordDump;
  // The same record, started at the largest tick count and without keywords.
  const std::string startLine =
      "            m_startTime=                     '   254016000000'='   1.000000000000000 secs'\n";
  expectedAtMax.replace(expectedAtMax.find(startLine), startLine.size(),
                        "            m_startTime=                     '9223372036854775807'="
                        "'36310201.077313147485256 secs'='TIME_UNSPECIFIED'\n");
  // Takes out the keyword's own dump first and its "Keyword[1]:" heading next. The m_KeywordList
  // label stays, since an empty list still prints it.
  expectedAtMax.replace(expectedAtMax.find(kKeywordDump), std::string(kKeywordDump).size(), "");
  const std::string keywordLine = "              Keyword[1]:\n";
  expectedAtMax.replace(expectedAtMax.find(keywordLine), keywordLine.size(), "");

  // The marker number follows the printed order, and the key is the start time after the reversal,
  // -1.5 s and not the -1 s given to the constructor.
  EXPECT_EQ(DumpOf(track),
            std::string("      [DEBUG qelchrono::XMPTrack::debug_Dump()] Entering\n"
                        "        m_TrackName=                         'Chapters'\n"
                        "        m_TrackType=                         'Chapter'\n"
                        "        m_FrameRateNumerator=   '9223372036854775807'='TIME_UNSPECIFIED'\n"
                        "        m_FrameRateDenominator= '1'\n"
                        "        Marker[1] Key='-381024000000'\n") +
                kReversedMarkerDump +
                "        Marker[2] Key='9223372036854775807'='TIME_UNSPECIFIED'\n" + expectedAtMax +
                "      [DEBUG qelchrono::XMPTrack::debug_Dump()] Exiting\n"
                "\n");
}
