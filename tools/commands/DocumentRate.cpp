#include "commands/DocumentRate.h"

#include "app/CommandSupport.h"
#include "model/DocumentIndex.h"

namespace qelchrono::tool {

TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const SXMPMeta& meta) {
  std::size_t separators = 0;
  for (char c : text) separators += c == ':' || c == ';';
  const bool needsRate = separators == 3 && text.find('@') == std::string::npos;
  try {
    FrameRate rate;
    if (needsRate) {
      const std::optional<FrameRate> firstTrackRate = FirstTrackRate(XMPComposition(meta));
      if (firstTrackRate) rate = *firstTrackRate;
    }
    return ParseTimeArgument(text, rate);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what() +
                     (needsRate ? " (the document has no track rate)" : ""));
  }
}

}  // namespace qelchrono::tool
