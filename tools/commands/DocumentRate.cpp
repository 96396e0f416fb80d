/*
 * Reads a time option against one document, asking for its composition only when the text is
 * timecode without a rate.
 */
#include "commands/DocumentRate.h"

#include "app/CommandSupport.h"

namespace qelchrono::tool {

TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const MediaDocument& document,
                                  const std::function<std::shared_ptr<const XMPComposition>()>& composition) {
  try {
    std::size_t separators = 0;
    for (char c : text) separators += c == ':' || c == ';';
    // Three separators make timecode with a frame field: "00:00:10:12" needs a rate, "00:01:30"
    // does not.
    if (separators != 3 || text.find('@') != std::string::npos) return ParseTimeText(text, {});
    return ParseTimeText(text, document.TimecodeRates(*composition()));
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what());
  }
}

}  // namespace qelchrono::tool
