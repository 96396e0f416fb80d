#include "commands/DocumentRate.h"

#include "app/CommandSupport.h"

namespace qelchrono::tool {

TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const MediaDocument& document) {
  try {
    return ParseTimeText(text, OnFile(document.DisplayName(), [&] { return document.TimecodeRates(); }));
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what());
  }
}

}  // namespace qelchrono::tool
