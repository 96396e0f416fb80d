#include "app/CommandSupport.h"


namespace qelchrono::tool {

TimeValue ParseTimeOption(const std::string& option, const std::string& text) {
  try {
    return ParseTimeArgument(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what());
  }
}

TimeRange ParseRangeOption(const std::string& option, const std::string& text, const TimeTextRates& rates) {
  try {
    return ParseTimeRange(text, rates);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time range '" + text + "': " + e.what());
  }
}

FrameRate ParseRateOption(const std::string& option, const std::string& text) {
  try {
    return ParseFrameRate(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": " + e.what());
  }
}

}  // namespace qelchrono::tool
