// FFmpeg metadata files as a source of chapters: ";FFMETADATA1", global
// "key=value" lines, then sections ([CHAPTER], [STREAM]); lines starting
// with ";" or "#" are comments; a backslash escapes the next character
// (including a line break, which then belongs to the value).

#include <charconv>

#include "ByteSource.h"
#include "ChapterFormats.h"

namespace qelmedia {
namespace {

constexpr std::string_view kHeader = ";FFMETADATA1";
// Without a TIMEBASE line the unit is a nanosecond: START=1500000000 is 1.5 seconds.
constexpr std::int64_t kDefaultTimebaseDen = 1'000'000'000;
__extension__ typedef __int128 Wide;

// One logical line, which spans several physical ones when line breaks are escaped; number is that
// of the first. The split point has to be stored because unescaping hides it: "a\=b=c" becomes
// "a=b=c" with keyEnd 3, so the key is "a=b" and the value "c".
struct Line {
  std::string text;     // unescaped
  std::size_t number;   // 1-based
  std::size_t keyEnd;   // index of the first unescaped '=' in text, npos when none
};

// The logical lines: escapes undone, the position of the first unescaped
// '=' kept.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t number = 1;
  Line current{{}, 1, std::string::npos};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash that is the very last character has nothing to escape and is kept as text.
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      // The escaped break does not end the logical line but still counts, so that later error
      // messages name the right physical line.
      if (next == '\n') ++number;
      current.text += next;
      continue;
    }
    if (c == '\n') {
      lines.push_back(std::move(current));
      current = Line{{}, ++number, std::string::npos};
      continue;
    }
    // Drops the CR of a CRLF line end; a CR elsewhere stays in the text.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '=' && current.keyEnd == std::string::npos) current.keyEnd = current.text.size();
    current.text += c;
  }
  if (!current.text.empty()) lines.push_back(std::move(current));
  return lines;
}

// Takes the whole text as a decimal number with an optional minus sign. Spaces, a plus sign,
// trailing characters, empty text and values beyond 64 bits all fail.
std::int64_t Number(std::string_view text, const detail::ByteSource& source, const std::string& where) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) source.Fail(where + ": not a whole number: " + std::string(text));
  return value;
}

// The chapter being collected. Its times stay in raw units until the section ends, because
// TIMEBASE may come after START or END.
struct Pending {
  std::size_t line = 0;
  std::int64_t num = 1, den = kDefaultTimebaseDen;
  std::optional<std::int64_t> start, end;
  std::string title;
};

Rational Time(std::int64_t units, const Pending& c, const detail::ByteSource& source, const std::string& where) {
  // Two 64-bit factors cannot overflow 128 bits, so the range check sees the true product. With
  // TIMEBASE=1001/30000, START=30 gives 30030/30000, or 1.001 seconds.
  const Wide n = static_cast<Wide>(units) * c.num;
  if (n > INT64_MAX || n < INT64_MIN) source.Fail(where + ": the time does not fit 64 bits");
  return detail::SecondsOf(static_cast<std::int64_t>(n), c.den);
}

}  // namespace

bool LooksLikeFfmetadata(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.substr(0, kHeader.size()) == kHeader;
}

std::vector<NativeChapter> ParseFfmetadataChapters(std::string_view text, const std::string& name) {
  detail::MemorySource source(text, name);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!LooksLikeFfmetadata(text)) source.Fail("not an FFmpeg metadata file (no \";FFMETADATA1\" first line)");
  std::vector<NativeChapter> chapters;
  std::optional<Pending> open;
  // Turns the open chapter into a list entry, and does nothing when none is open. Errors found
  // here name the line of the [CHAPTER] header, as the missing key has no line of its own.
  auto close = [&]() {
    if (!open) return;
    const std::string where = "line " + std::to_string(open->line) + ": chapter";
    if (!open->start) source.Fail(where + " without START");
    if (!open->end) source.Fail(where + " without END");
    detail::CheckChapterCount(chapters.size() + 1, source);
    chapters.push_back(NativeChapter{Time(*open->start, *open, source, where), Time(*open->end, *open, source, where),
                                     detail::Utf8Title(open->title, source, where)});
    open.reset();
  };
  bool inChapter = false;
  const std::vector<Line> lines = SplitLines(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.text.empty() || line.text[0] == ';' || line.text[0] == '#') continue;
    const std::string where = "line " + std::to_string(line.number);
    if (line.text[0] == '[') {
      // Any section header ends the chapter before it, whatever the new section is.
      close();
      inChapter = line.text == "[CHAPTER]";
      // `open` holds a value exactly while inChapter is true, which the key handling below relies
      // on when it dereferences it.
      if (inChapter) {
        open.emplace();
        open->line = line.number;
      }
      continue;
    }
    // Global lines and those of other sections are skipped before the "=" check, so they cannot
    // fail the parse.
    if (!inChapter) continue;
    if (line.keyEnd == std::string::npos) source.Fail(where + ": a line without \"=\"");
    const std::string key = line.text.substr(0, line.keyEnd);
    const std::string value = line.text.substr(line.keyEnd + 1);
    if (key == "TIMEBASE") {
      const std::size_t slash = value.find('/');
      if (slash == std::string::npos) source.Fail(where + ": TIMEBASE is not num/den: " + value);
      open->num = Number(std::string_view(value).substr(0, slash), source, where);
      open->den = Number(std::string_view(value).substr(slash + 1), source, where);
      // A zero denominator would leave the times undefined, and a negative factor would reverse
      // their order.
      if (open->num <= 0 || open->den <= 0) source.Fail(where + ": TIMEBASE must be positive: " + value);
    } else if (key == "START") {
      open->start = Number(value, source, where);
    } else if (key == "END") {
      open->end = Number(value, source, where);
    } else if (key == "title") {
      // A repeated key replaces the earlier value, and keys not named here are ignored. The
      // title's encoding is dealt with on closing.
      open->title = value;
    }
  }
  // The last chapter has no header after it to close it.
  close();
  detail::NormaliseRead(chapters);
  return chapters;
}

}  // namespace qelmedia
