/*
 * Turns the text parsers' syntax errors into usage errors that name the option, rewrites time
 * texts for a check made before the document's frame rate is known, and reports saves that rewrote
 * the existing file in place.
 */
#include "app/CommandSupport.h"

#include <cstdio>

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

std::string ForSyntaxCheck(const std::string& text) {
  std::string checked = text;
  // Each part of "START+DURATION" keeps its ";" only when it names its rate.
  std::size_t begin = 0;
  while (begin <= checked.size()) {
    // The search starts one past `begin`, so a plus sign that opens a part is not taken as the
    // separator.
    std::size_t plus = checked.find('+', begin + 1);
    if (plus == std::string::npos) plus = checked.size();
    if (checked.find('@', begin) >= plus)
      for (std::size_t i = begin; i < plus; ++i)
        if (checked[i] == ';') checked[i] = ':';
    begin = plus + 1;
  }
  return checked;
}

FrameRate ParseRateOption(const std::string& option, const std::string& text) {
  try {
    return ParseFrameRate(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": " + e.what());
  }
}

void NoteWrite(const std::string& path, const qelmedia::WriteResult& result) {
  if (result.method != qelmedia::WriteMethod::kRewrittenInPlace) return;
  std::fprintf(stderr, "qelchrono: note: %s: %s, because %s\n", path.c_str(), qelmedia::WriteMethodName(result.method),
               result.reason.c_str());
}

}  // namespace qelchrono::tool
