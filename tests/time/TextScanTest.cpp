// Splitting at a separator and strtoll-like decimal reading.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "time/TextScan.h"

namespace {

using qelchrono::text::CountPieces;
using qelchrono::text::ReadDecimal;
using qelchrono::text::Split;
using qelchrono::text::SplitInTwo;

// Splitting and number reading are checked apart from the time formats, on views that need no
// terminating null. Numbers outside int64 clamp to these limits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct SplitCase {
  std::string_view text;
  std::vector<std::string_view> pieces;
};

// Text with n separators gives n + 1 pieces, empty ones included, so "ff" gives three. Empty text
// is the exception and gives none.
TEST(TextScanTest, SplitCutsAtEverySeparatorKeepingEmptyPieces) {
  const SplitCase cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"f", {"", ""}},
      {"ff", {"", "", ""}},
      {"12f25", {"12", "25"}},
      {"f30000s1001", {"", "30000s1001"}},
      {"1f2f3", {"1", "2", "3"}},
      {"a//b/", {"a", "", "b", ""}},
  };
  for (const SplitCase& c : cases) {
    // The one case with slashes is split at "/", all others at "f".
    const char separator = c.text.find('/') != std::string_view::npos ? '/' : 'f';
    EXPECT_EQ(Split(c.text, separator), c.pieces) << '"' << c.text << '"';
    EXPECT_EQ(CountPieces(c.text, separator), c.pieces.size()) << '"' << c.text << '"';

    std::string_view first = "unchanged";
    std::string_view second = "unchanged";
    const bool two = SplitInTwo(c.text, separator, &first, &second);
    // Stops the test on a mismatch, so the indexing below only happens when there are two pieces.
    ASSERT_EQ(two, c.pieces.size() == 2) << '"' << c.text << '"';
    if (two) {
      EXPECT_EQ(first, c.pieces[0]);
      EXPECT_EQ(second, c.pieces[1]);
    } else {
      // Without exactly two pieces the output must stay untouched.
      EXPECT_EQ(first, "unchanged");
    }
  }
}

// Leading white space and a single sign are accepted, then digits up to the first other character.
// Without a digit right after the sign the result is 0, as for "- 5" and "+-5".
TEST(TextScanTest, ReadDecimalBehavesLikeStrtoll) {
  const struct {
    std::string_view text;
    std::int64_t value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"--5", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"0", 0},
      {"-0", 0},
      {"12", 12},
      {"12x", 12},
      {"12 34", 12},
      {"1f2", 1},
      {"+7", 7},
      {"-5", -5},
      {" \t\n\v\f\r42", 42},
      {"  -42abc", -42},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"99999999999999999999999999", kMax},
      {"-9223372036854775807", -kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999999x", kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(TextScanTest, ReadDecimalStopsAtTheEndOfTheView) {
  // A view into a longer text must not read past its end.
  const std::string_view whole = "1234567";
  // The digit 4 follows directly in memory, so a reader that looked for a terminator instead of
  // the view's length would return 1234567.
  EXPECT_EQ(ReadDecimal(whole.substr(0, 3)), 123);
  EXPECT_EQ(ReadDecimal(whole.substr(0, 0)), 0);
}

}  // namespace
