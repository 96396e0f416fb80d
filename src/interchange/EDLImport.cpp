// CMX 3600 locators: "* LOC: TC COLOR NAME" lines under an event, mapped
// through the event's source in onto its record in, as OpenTimelineIO's
// reader attaches them to the event's clip.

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

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadEDL(const std::string& text, std::int64_t rateNumerator,
                                                          std::int64_t rateDenominator) {
  if (text.size() > kMaxInputBytes) interchange::ImportError("line 1", "file larger than 256 MiB");
  const bool rateGiven = rateNumerator != 0 || rateDenominator != 0;
  if (rateGiven && (rateNumerator <= 0 || rateDenominator <= 0))
    interchange::ImportError("line 1", "EDL rate must be positive");
  FrameRate rate = rateGiven ? FrameRate{rateNumerator, rateDenominator} : FrameRate{25, 1};

  std::vector<InterchangeMarker> markers;
  std::int64_t sourceIn = 0, recordIn = 0;
  std::size_t lineNumber = 0, start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos)
      interchange::ImportError(interchange::LineWhere(lineNumber), "NUL byte in an EDL line");
    const std::string where = interchange::LineWhere(lineNumber);
    const std::string body = TrimmedLeft(line);
    if (body.rfind("FCM:", 0) == 0) {
      if (!rateGiven) rate = body.find("NON") == std::string::npos && body.find("DROP") != std::string::npos
                                 ? FrameRate{30000, 1001}
                                 : FrameRate{25, 1};
      continue;
    }
    if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
      const std::vector<std::string> words = Words(body);
      if (words.size() < 8)
        interchange::ImportError(where, "event line without source and record timecodes: " + interchange::Quote(body));
      std::int64_t frames[4];
      for (int i = 0; i < 4; ++i)
        if (!interchange::ParseTimecode(words[words.size() - 4 + i], rate, &frames[i]))
          interchange::ImportError(where, "bad timecode " + interchange::Quote(words[words.size() - 4 + i]));
      sourceIn = frames[0];
      recordIn = frames[2];
      continue;
    }
    if (body.rfind("*", 0) != 0) continue;
    const std::string comment = TrimmedLeft(body.substr(1));
    if (comment.rfind("LOC:", 0) != 0) continue;
    const std::string rest = TrimmedLeft(comment.substr(4));
    std::int64_t frame = 0;
    if (!interchange::ParseTimecode(rest.substr(0, 11), rate, &frame))
      interchange::ImportError(where, "locator without a timecode: " + interchange::Quote(rest));
    const std::string afterTimecode = TrimmedLeft(rest.substr(std::min<std::size_t>(11, rest.size())));
    const std::size_t colorEnd = afterTimecode.find_first_of(" \t");
    const std::string color = afterTimecode.substr(0, colorEnd);
    InterchangeMarker marker;
    marker.name = colorEnd == std::string::npos ? "" : TrimmedLeft(afterTimecode.substr(colorEnd));
    while (!marker.name.empty() && (marker.name.back() == ' ' || marker.name.back() == '\t')) marker.name.pop_back();
    marker.type = interchange::MarkerTypeOfColor(color);
    marker.start = interchange::TicksOfFrames(recordIn + frame - sourceIn, rate);
    marker.rateNumerator = rate.numerator;
    marker.rateDenominator = rate.denominator;
    if (!interchange::IsWholeFrames(marker.start, rate)) {
      marker.rateNumerator = interchange::kTicksPerSecond;
      marker.rateDenominator = 1;
    }
    interchange::AppendMarker(markers, std::move(marker), where);
  }
  return markers;
}

}  // namespace qelchrono
