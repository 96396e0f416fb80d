// Conversions of texts that start with plain ASCII and go on with other
// characters or bad input: the ASCII part and the rest must join seamlessly.

#include <qelcore/UTF.h>

#include <string>

#include <gtest/gtest.h>

using qelcore::utility::UTF16String;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

namespace {

// With 59 characters, the tail of each case starts inside a 16-byte block (59 = 3 * 16 + 11) and
// not on its edge.
const std::string kAscii = "An ASCII run longer than any vector width: 0123456789abcdef";

// Turns each char into one UTF-16 unit, which is right for ASCII only: where char is signed, a
// byte such as 0xC3 would become 0xFFC3.
UTF16String Widened(const std::string& ascii) { return UTF16String(ascii.begin(), ascii.end()); }

TEST(UTFAsciiRun, UTF8AfterAnAsciiRun) {
  struct Case {
    const char* name;
    std::string tail;
    UTF16String expected;
  };
  // A bad sequence costs one U+FFFD, and the text after it is kept. The two bytes of the truncated
  // sequence together give a single replacement.
  const Case cases[] = {
      {"nothing more", "", {}},
      {"two-byte character", "\xC3\xA9", {0x00E9}},
      {"pair and ASCII again", "\xF0\x9F\x98\x80z", {0xD83D, 0xDE00, u'z'}},
      {"stray continuation byte", "\x80z", {0xFFFD, u'z'}},
      {"truncated sequence at the end", "\xE2\x82", {0xFFFD}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF8to16(kAscii + c.tail), Widened(kAscii) + c.expected) << c.name;
  }
}

TEST(UTFAsciiRun, UTF16AfterAnAsciiRun) {
  struct Case {
    const char* name;
    UTF16String tail;
    std::string expected;
  };
  // EF BF BD is U+FFFD in UTF-8, put in place of each surrogate that has no partner.
  const Case cases[] = {
      {"nothing more", {}, ""},
      {"two-byte character", {0x00E9}, "\xC3\xA9"},
      {"pair and ASCII again", {0xD83D, 0xDE00, u'z'}, "\xF0\x9F\x98\x80z"},
      {"lone low surrogate", {0xDC00, u'z'}, "\xEF\xBF\xBDz"},
      {"high surrogate at the end", {0xD800}, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF16to8(Widened(kAscii) + c.tail), kAscii + c.expected) << c.name;
  }
}

}  // namespace
