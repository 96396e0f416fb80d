#include "format/InterchangeFormats.h"

#include <algorithm>

#include <qelchrono/EDLExport.h>
#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/OTIOExport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format) {
  return format == "otio" || format == "edl" || format == "fcpxml";
}

std::string FormatInterchange(const std::string& format, const MediaDocument& document, const CollectRequest& request,
                              FrameRate rate, const std::string& timecodeStart) {
  const SXMPMeta& meta = document.Meta();
  const std::string& name = document.DisplayName();
  if (format == "otio") return OnFile(name, [&] { return OTIOExport::Write(meta, request); });
  if (format == "fcpxml") return OnFile(name, [&] { return FCPXMLExport::Write(meta, request); });

  EDLOptions options;
  if (!rate.IsSet()) {
    const TimeTextRates rates = OnFile(name, [&] { return document.TimecodeRates(); });
    rate = rates.trackRate ? *rates.trackRate : rates.mediaRate ? *rates.mediaRate : FrameRate{25, 1};
  }
  options.rateNumerator = rate.numerator;
  options.rateDenominator = rate.denominator;
  std::string start = timecodeStart;
  if (start.find('@') == std::string::npos) {
    // The EDL's own timecode: drop-frame at a drop-frame rate, whichever
    // separator was typed (01:00:00:00 there means one hour of the clock).
    const std::size_t last = start.find_last_of(':');
    if (IsDropFrameRate(rate) && last != std::string::npos && std::count(start.begin(), start.end(), ':') == 3)
      start[last] = ';';
    start += "@" + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
  }
  options.timecodeStart = ParseTimeOption("--timecode-start", start).ticks;
  if (options.timecodeStart < 0 || options.timecodeStart == INT64_MAX)
    throw UsageError("--timecode-start must be a timecode from 00:00:00:00");
  return OnFile(name, [&] { return EDLExport::Write(meta, request, options); });
}

}  // namespace qelchrono::tool
