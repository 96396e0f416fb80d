// CMX 3600 locators: "* LOC: TC COLOR NAME" lines under an event, mapped
// through the event's source in onto its record in, as OpenTimelineIO's
// reader attaches them to the event's clip (the locator's frames count at
// record speed from the source in, whatever the event's M2 speed), and
// DaVinci Resolve's marker lines ("|C:ResolveColorBlue |M:name |D:n" after
// an event), a marker at the event's record in lasting n frames. Record
// timecodes are kept as written.
//
// An event whose source and record lengths disagree without an M2 line (a
// list cut for another rate, a hand edit) is read as its record side says,
// with a note.

#include <qelchrono/InterchangeImport.h>

#include <sstream>

#include "interchange/Composition.h"
#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "interchange/Timecode.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

std::string TrimmedLeft(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? "" : text.substr(first);
}

std::string TrimmedRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

bool IsLocator(const std::string& body) {
  if (body.rfind("*", 0) != 0) return false;
  return TrimmedLeft(body.substr(1)).rfind("LOC:", 0) == 0;
}

bool IsResolveMarker(const std::string& body) { return body.rfind("|C:", 0) == 0 || body.rfind("|M:", 0) == 0; }

// Calls `line(number, text)` for each line (CR LF, LF or a lone CR ends one).
template <typename Function>
void ForEachLine(const std::string& text, Function&& line) {
  std::size_t number = 0, start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string::npos) stop = text.size();
    ++number;
    line(number, text.substr(start, stop - start));
    start = stop + 1;
    if (stop < text.size() && text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

struct Event {
  bool open = false;
  std::size_t line = 0;
  std::string number;
  std::int64_t sourceIn = 0, sourceOut = 0, recordIn = 0, recordOut = 0;
  bool retimed = false;  // an M2 line follows it
};

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadEDL(const std::string& text, std::int64_t rateNumerator,
                                                          std::int64_t rateDenominator) {
  ReadOptions options;
  options.rateNumerator = rateNumerator;
  options.rateDenominator = rateDenominator;
  return ReadEDL(text, options);
}

std::vector<InterchangeMarker> InterchangeImport::ReadEDL(const std::string& text, const ReadOptions& options) {
  interchange::CheckInputSize(text, "line 1");
  const bool rateGiven = options.rateNumerator != 0 || options.rateDenominator != 0;
  if (rateGiven && (options.rateNumerator <= 0 || options.rateDenominator <= 0))
    interchange::ImportError("line 1", "EDL rate must be positive");
  FrameRate rate = rateGiven ? FrameRate{options.rateNumerator, options.rateDenominator} : FrameRate{25, 1};

  // Markers are counted before any is built: a list with too many is
  // refused at once, one within the bound gets exactly the room it needs.
  std::size_t count = 0;
  ForEachLine(text, [&](std::size_t number, const std::string& line) {
    const std::string body = TrimmedLeft(line);
    if (IsLocator(body) || IsResolveMarker(body))
      if (++count > kMaxMarkers) interchange::ImportError(interchange::LineWhere(number), "more than 1000000 markers");
  });
  std::vector<InterchangeMarker> markers;
  markers.reserve(count);

  Event event;
  auto closeEvent = [&] {
    if (!event.open || event.retimed || !options.notes) return;
    const std::int64_t source = event.sourceOut - event.sourceIn, record = event.recordOut - event.recordIn;
    if (source != record)
      options.notes->push_back(interchange::LineWhere(event.line) + ": event " + event.number + " lasts " +
                               std::to_string(source) + " frames on the source side and " + std::to_string(record) +
                               " on the record side (no M2 line): read as the record side says");
  };
  ForEachLine(text, [&](std::size_t lineNumber, const std::string& line) {
    if (line.find('\0') != std::string::npos)
      interchange::ImportError(interchange::LineWhere(lineNumber), "NUL byte in an EDL line");
    const std::string body = TrimmedLeft(line);
    if (body.rfind("FCM:", 0) == 0) {
      if (!rateGiven)
        rate = body.find("NON") == std::string::npos && body.find("DROP") != std::string::npos ? FrameRate{30000, 1001}
                                                                                              : FrameRate{25, 1};
      return;
    }
    const std::string where = interchange::LineWhere(lineNumber);
    if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
      const std::vector<std::string> words = Words(body);
      if (words.size() < 8)
        interchange::ImportError(where, "event line without source and record timecodes: " + interchange::Quote(body));
      std::int64_t frames[4];
      for (int i = 0; i < 4; ++i)
        if (!interchange::ParseTimecode(words[words.size() - 4 + i], rate, &frames[i]))
          interchange::ImportError(where, "bad timecode " + interchange::Quote(words[words.size() - 4 + i]));
      closeEvent();
      event = Event{true, lineNumber, words[0], frames[0], frames[1], frames[2], frames[3], false};
      return;
    }
    if (body.rfind("M2", 0) == 0) {
      event.retimed = true;
      return;
    }
    if (IsResolveMarker(body)) {
      // |C:ResolveColorBlue |M:name |D:1 (the name may hold '|')
      InterchangeMarker marker;
      const std::size_t nameAt = body.find("|M:");
      const std::size_t durationAt = body.rfind(" |D:");
      std::string color = body.rfind("|C:", 0) == 0 ? body.substr(3, body.find(' ') - 3) : "";
      if (color.rfind("ResolveColor", 0) == 0) color = color.substr(12);
      if (nameAt != std::string::npos) {
        const std::size_t end = durationAt != std::string::npos && durationAt > nameAt ? durationAt : body.size();
        marker.name = TrimmedRight(body.substr(nameAt + 3, end - nameAt - 3));
      }
      std::int64_t frames = 0;
      if (durationAt != std::string::npos && durationAt > (nameAt == std::string::npos ? 0 : nameAt)) {
        const std::string digits = TrimmedRight(body.substr(durationAt + 4));
        if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos)
          interchange::ImportError(where, "bad marker duration " + interchange::Quote(digits));
        frames = std::stoll(digits);
      }
      marker.type = interchange::MarkerTypeOfColor(color);
      marker.start = interchange::TicksOfFrames(event.recordIn, rate);
      marker.duration = interchange::TicksOfFrames(frames, rate);
      marker.rateNumerator = rate.numerator;
      marker.rateDenominator = rate.denominator;
      interchange::AppendMarker(markers, std::move(marker), where);
      return;
    }
    if (!IsLocator(body)) return;
    const std::string rest = TrimmedLeft(TrimmedLeft(body.substr(1)).substr(4));
    std::int64_t frame = 0;
    if (!interchange::ParseTimecodeAsWritten(rest.substr(0, 11), rate, &frame))
      interchange::ImportError(where, "locator without a timecode: " + interchange::Quote(rest));
    const std::string afterTimecode = TrimmedLeft(rest.substr(std::min<std::size_t>(11, rest.size())));
    const std::size_t colorEnd = afterTimecode.find_first_of(" \t");
    const std::string color = afterTimecode.substr(0, colorEnd);
    InterchangeMarker marker;
    marker.name = colorEnd == std::string::npos ? "" : TrimmedRight(TrimmedLeft(afterTimecode.substr(colorEnd)));
    marker.type = interchange::MarkerTypeOfColor(color);
    marker.start = interchange::TicksOfFrames(event.recordIn + frame - event.sourceIn, rate);
    marker.rateNumerator = rate.numerator;
    marker.rateDenominator = rate.denominator;
    interchange::AppendMarker(markers, std::move(marker), where);
  });
  closeEvent();
  return markers;
}

}  // namespace qelchrono
