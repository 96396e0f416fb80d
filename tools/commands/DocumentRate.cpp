#include "commands/DocumentRate.h"

#include <qelchrono/XMPDocOpsTemporal.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

FrameRate FirstTrackRate(const SXMPMeta& meta) {
  // Only the first track's rate is needed: read that field rather than
  // opening the whole track list, which may hold many thousand markers.
  std::string text;
  if (!meta.GetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "frameRate", &text, nullptr) || text.empty())
    return FrameRate{};
  FrameRate rate;
  XMPDocOpsTemporal::ParseExternalFrameRateString(text.c_str(), &rate.numerator, &rate.denominator);
  return rate.IsSet() ? rate : FrameRate{};
}

TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const SXMPMeta& meta) {
  std::size_t separators = 0;
  for (char c : text) separators += c == ':' || c == ';';
  const bool needsRate = separators == 3 && text.find('@') == std::string::npos;
  try {
    return ParseTimeArgument(text, needsRate ? FirstTrackRate(meta) : FrameRate{});
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what() +
                     (needsRate ? " (the document has no track rate)" : ""));
  }
}

}  // namespace qelchrono::tool
