/*
 * Checks conversion between UTF-8 and UTF-16 for valid text, empty text and malformed input.
 * Malformed input never fails the conversion: U+FFFD takes the place of the bad part and the rest
 * is kept. FindUnpairedSurrogate is the way to detect such input in UTF-16 beforehand.
 */
#include <qelcore/UTF.h>

#include <string>

#include <gtest/gtest.h>

using qelcore::utility::UTF16String;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

TEST(UTF, NonBMPTextRoundTrips) {
  // "a", e-acute, the euro sign, G clef (U+1D11E) and an emoji (U+1F600).
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xF0\x9F\x98\x80";
  const UTF16String utf16 = UTF8to16(utf8);
  // Characters beyond U+FFFF take two units. For U+1D11E, subtracting 0x10000 leaves 0xD11E, whose
  // upper bits give 0xD834 and whose low ten bits give 0xDD1E.
  const UTF16String expected = {u'a', 0x00E9, 0x20AC, 0xD834, 0xDD1E, 0xD83D, 0xDE00};
  EXPECT_EQ(utf16, expected);
  EXPECT_EQ(UTF16to8(utf16), utf8);
}

TEST(UTF, EmbeddedNulAndEmptyTextSurvive) {
  // The explicit length is needed because the constructor without it would stop at the NUL and
  // keep only "x".
  const std::string utf8("x\0y", 3);
  EXPECT_EQ(UTF16to8(UTF8to16(utf8)), utf8);
  EXPECT_TRUE(UTF8to16("").empty());
  EXPECT_TRUE(UTF16to8(UTF16String()).empty());
  EXPECT_TRUE(UTF8to16(nullptr, 5).empty());
}

TEST(UTF, BadUTF8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string input;
    UTF16String expected;
  };
  // Each ill-formed sequence gives one U+FFFD, not one per byte. The last three cases are complete
  // in form but decode to forbidden values: '/' in two bytes instead of one, the surrogate U+D800,
  // and 0x110000.
  const Case cases[] = {
      {"stray continuation byte", "a\x80z", {u'a', 0xFFFD, u'z'}},
      {"invalid lead byte", "a\xFFz", {u'a', 0xFFFD, u'z'}},
      {"truncated sequence inside text", "a\xE2\x82z", {u'a', 0xFFFD, u'z'}},
      {"truncated sequence at the end", "a\xF0\x9F\x98", {u'a', 0xFFFD}},
      {"overlong encoding", "\xC0\xAF", {0xFFFD}},
      {"encoded surrogate", "\xED\xA0\x80", {0xFFFD}},
      {"code point above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF8to16(c.input), c.expected) << c.name;
  }
}

TEST(UTF, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    UTF16String input;
    std::string expected;
  };
  // The first literal is split before "b" because b is a hex digit and would be read as part of
  // the \xBD escape. In the last case the second high surrogate still pairs with the low one, so
  // only the first is replaced.
  const Case cases[] = {
      {"lone high surrogate", {u'a', 0xD800, u'b'}, "a\xEF\xBF\xBD" "b"},
      {"lone low surrogate", {0xDC00}, "\xEF\xBF\xBD"},
      {"high surrogate at the end", {u'a', 0xDBFF}, "a\xEF\xBF\xBD"},
      {"pair in reverse order", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two high surrogates then a low one", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF16to8(c.input), c.expected) << c.name;
  }
}

TEST(UTF, FindUnpairedSurrogateNamesTheFirstOne) {
  struct Case {
    const char* name;
    UTF16String input;
    std::size_t expected;
  };
  // The result is the index of the first unpaired unit, or the length if there is none. A result
  // of 0 therefore means "nothing wrong" only for empty input, and callers have to compare it with
  // the size.
  const Case cases[] = {
      {"empty", {}, 0},
      {"pair", {u'a', 0xD83D, 0xDE00}, 3},
      {"lone high surrogate", {u'a', 0xD800, u'b'}, 1},
      {"high surrogate at the end", {u'a', 0xDBFF}, 1},
      {"lone low surrogate after a pair", {0xD83D, 0xDE00, 0xDC00}, 2},
      {"pair in reverse order", {0xDE00, 0xD83D}, 0},
      {"two high surrogates then a low one", {0xD83D, 0xD83D, 0xDE00}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qelcore::utility::FindUnpairedSurrogate(c.input.data(), c.input.size()), c.expected) << c.name;
  }
}
