#ifndef QELCHRONO_TIME_TEXTSCAN_H
#define QELCHRONO_TIME_TEXTSCAN_H

// Small text scanning helpers shared by the time conversions and the other
// subsystems: splitting at a separator and reading a decimal number. They
// work on std::string_view so that scanning a time text allocates nothing.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace qelchrono {
namespace text {

// Number of pieces that cutting `text` at every `separator` gives: one more
// than the number of separators, empty pieces included; an empty text gives
// no pieces at all.
inline std::size_t CountPieces(std::string_view text, char separator) {
  if (text.empty()) {
    return 0;
  }
  std::size_t pieces = 1;
  for (char c : text) {
    if (c == separator) {
      ++pieces;
    }
  }
  return pieces;
}

// True when cutting `text` at `separator` gives exactly two pieces; they are
// then stored in *first and *second (views into `text`).
inline bool SplitInTwo(std::string_view text, char separator, std::string_view* first,
                       std::string_view* second) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos || text.find(separator, at + 1) != std::string_view::npos) {
    return false;
  }
  *first = text.substr(0, at);
  *second = text.substr(at + 1);
  return true;
}

// All pieces of `text` cut at every `separator`, in order, empty pieces kept;
// none for an empty text. The pieces view into `text`.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  if (text.empty()) {
    return pieces;
  }
  pieces.reserve(CountPieces(text, separator));
  std::size_t begin = 0;
  for (;;) {
    const std::size_t at = text.find(separator, begin);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(begin));
      return pieces;
    }
    pieces.push_back(text.substr(begin, at - begin));
    begin = at + 1;
  }
}

// Reads a signed decimal number the way strtoll does in base 10: leading
// white space (" \t\n\v\f\r") and one "+" or "-" are accepted, reading stops
// at the first character that is not a digit, text without digits reads as
// 0, and a number beyond the int64 range gives INT64_MAX or INT64_MIN.
inline std::int64_t ReadDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) {
    return 0;
  }
  // from_chars on an unsigned type takes digits only: no second sign, no space.
  std::uint64_t magnitude = 0;
  const char* begin = text.data() + at;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), magnitude);
  if (end == begin) {
    return 0;
  }
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (error == std::errc::result_out_of_range || magnitude > kMax) {
      return std::numeric_limits<std::int64_t>::min();
    }
    return -static_cast<std::int64_t>(magnitude);
  }
  if (error == std::errc::result_out_of_range || magnitude > kMax) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(magnitude);
}

// The rate that follows an "f" in a time or frame-rate text: "N" is N/1,
// "NsD" is N/D.
inline void ReadRatePiece(std::string_view piece, std::int64_t* numerator, std::int64_t* denominator) {
  std::string_view numeratorPiece;
  std::string_view denominatorPiece;
  if (SplitInTwo(piece, 's', &numeratorPiece, &denominatorPiece)) {
    *numerator = ReadDecimal(numeratorPiece);
    *denominator = ReadDecimal(denominatorPiece);
  } else {
    *numerator = ReadDecimal(piece);
    *denominator = 1;
  }
}

}  // namespace text
}  // namespace qelchrono

#endif
