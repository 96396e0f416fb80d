// WebVTT cues as markers: the cue text the name, the span its start and
// duration (milliseconds, exact in ticks).

#include <qelchrono/InterchangeImport.h>

#include <string_view>

#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "interchange/RationalTicks.h"

namespace qelchrono {
namespace {

constexpr std::int64_t kTicksPerMillisecond = interchange::kTicksPerSecond / 1000;

// [hh:]mm:ss.ttt from `pos`; false when the text is no timestamp.
bool ParseTimestamp(std::string_view text, std::size_t& pos, std::int64_t* ticks) {
  // Fields fill from the left, so their meaning depends on how many were read: "01:02.500" leaves
  // the minutes in fields[0] and count at 2.
  std::int64_t fields[3] = {0, 0, 0};
  int count = 0;
  std::size_t digits = 0;
  while (true) {
    std::int64_t value = 0;
    digits = 0;
    // Ten digits at most keep the value below 10^10. An eleventh stays unread and then fails the
    // check for ':' or '.'.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 10) {
      value = value * 10 + (text[pos++] - '0');
      ++digits;
    }
    // Also refuses a fourth field before it could be written past the array.
    if (digits < 2 || count >= 3) return false;
    fields[count++] = value;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      continue;
    }
    break;
  }
  if (count < 2 || pos >= text.size() || text[pos] != '.') return false;
  ++pos;
  std::int64_t millis = 0;
  // Exactly three digits are needed, so the value is milliseconds without scaling; pos ends just
  // after the third.
  for (int i = 0; i < 3; ++i) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    millis = millis * 10 + (text[pos++] - '0');
  }
  // Counting back from the end serves both forms: "01:02.500" gives 0 hours, 1 minute and 2
  // seconds, in all 62500 milliseconds.
  const std::int64_t hours = count == 3 ? fields[0] : 0;
  const std::int64_t minutes = fields[count - 2], seconds = fields[count - 1];
  if (minutes > 59 || seconds > 59) return false;
  // Ten digits of hours at most, so the milliseconds fit; the ticks must too.
  const std::int64_t totalMillis = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
  // The limit is divided rather than the time multiplied, so the check itself cannot overflow; the
  // result stays below INT64_MAX.
  if (totalMillis > (INT64_MAX - 1) / kTicksPerMillisecond) return false;
  *ticks = totalMillis * kTicksPerMillisecond;
  return true;
}

// Decodes in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not '<'.
// An '&' that starts none of the listed entities is kept as written.
std::string CueText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      static const struct {
        const char* entity;
        char c;
      } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
      bool decoded = false;
      for (const auto& e : kEntities)
        if (text.compare(i, std::char_traits<char>::length(e.entity), e.entity) == 0) {
          out += e.c;
          // One less than the entity's length, because the outer loop's ++i still follows.
          i += std::char_traits<char>::length(e.entity) - 1;
          decoded = true;
          break;
        }
      if (decoded) continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Works in two passes: the text is split into lines first, then walked block by block, with blank
// lines between blocks. A block without a timing line is skipped, while a malformed timing line is
// reported as an error at its line.
std::vector<InterchangeMarker> InterchangeImport::ReadWebVTT(const std::string& text) {
  interchange::CheckInputSize(text, "line 1");
  // Lines end at CR LF, LF or a lone CR, as WebVTT allows; each is a view
  // into the text (no copy), and every line that could time a cue is
  // counted before any marker is built.
  std::vector<std::string_view> lines;
  const std::string_view all(text);
  std::size_t cues = 0;
  // A UTF-8 byte order mark is stepped over, or the header comparison on the first line would
  // fail.
  std::size_t start = all.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The test is <= so that an empty text still yields one empty line, as does the end of a text
  // after its last line break.
  while (start <= all.size()) {
    std::size_t stop = all.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = all.size();
    lines.push_back(all.substr(start, stop - start));
    if (lines.back().find("-->") != std::string_view::npos && ++cues > kMaxMarkers)
      interchange::ImportError(interchange::LineWhere(lines.size()), "more than 1000000 markers");
    start = stop + 1;
    // CR LF is one line end; without this step it would add an empty line and split every block.
    if (stop < all.size() && all[stop] == '\r' && start < all.size() && all[start] == '\n') ++start;
  }
  if (lines.empty() || lines[0].compare(0, 6, "WEBVTT") != 0 ||
      (lines[0].size() > 6 && lines[0][6] != ' ' && lines[0][6] != '\t'))
    interchange::ImportError("line 1", "no WEBVTT header");

  std::vector<InterchangeMarker> markers;
  markers.reserve(cues);
  // Starts right below the header. A metadata line there, such as "Kind: captions", has no arrow
  // and is skipped like other blocks that time no cue.
  std::size_t i = 1;
  while (i < lines.size()) {
    if (lines[i].empty()) {
      ++i;
      continue;
    }
    // A block: an optional identifier, then the timing line, then text.
    const std::size_t blockStart = i;
    // The arrow may stand only on the block's first line or, after an identifier, on its second.
    std::size_t timing = lines[i].find("-->") != std::string::npos ? i : i + 1;
    const bool cue = timing < lines.size() && lines[timing].find("-->") != std::string::npos &&
                     lines[blockStart].rfind("NOTE", 0) != 0 && lines[blockStart].rfind("STYLE", 0) != 0 &&
                     lines[blockStart].rfind("REGION", 0) != 0;
    if (!cue) {
      while (i < lines.size() && !lines[i].empty()) ++i;
      continue;
    }
    // Line numbers in errors count from 1, the index from 0.
    const std::string where = interchange::LineWhere(timing + 1);
    const std::string_view line = lines[timing];
    std::size_t pos = 0;
    std::int64_t begin = 0, end = 0;
    if (!ParseTimestamp(line, pos, &begin))
      interchange::ImportError(where, "bad cue start " + interchange::Quote(std::string(line)));
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (line.compare(pos, 3, "-->") != 0) interchange::ImportError(where, "no '-->' after the cue start");
    pos += 3;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // Whatever follows the end time on this line, such as cue settings, is not read.
    if (!ParseTimestamp(line, pos, &end))
      interchange::ImportError(where, "bad cue end " + interchange::Quote(std::string(line)));
    // Equal times pass and give a marker of zero duration.
    if (end < begin) interchange::ImportError(where, "cue ends before it starts");
    InterchangeMarker marker;
    marker.type = "Chapter";
    marker.start = begin;
    marker.duration = end - begin;
    // A rate of 1000/1 makes one frame a millisecond, the resolution of the timestamps.
    marker.rateNumerator = 1000;
    marker.rateDenominator = 1;
    std::string name;
    // Advances the outer loop's own index, so the walk resumes at the blank line after this cue.
    for (i = timing + 1; i < lines.size() && !lines[i].empty(); ++i) {
      // An arrow here usually means the blank line between two cues is absent; going on would take
      // the second cue for text of the first.
      if (lines[i].find("-->") != std::string::npos)
        interchange::ImportError(interchange::LineWhere(i + 1), "'-->' in cue text");
      if (!name.empty()) name += ' ';
      name += lines[i];
    }
    // Decoded only after the arrow check, so "--&gt;" is accepted in a cue and becomes "-->" in
    // the name.
    marker.name = CueText(name);
    interchange::AppendMarker(markers, std::move(marker), where);
  }
  return markers;
}

}  // namespace qelchrono
