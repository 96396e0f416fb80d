#include "format/InterchangeFormats.h"

#include <algorithm>

#include <qelchrono/EDLExport.h>
#include <qelchrono/FCP7XMLExport.h>
#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/OTIOExport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format) {
  return format == "otio" || format == "edl" || format == "fcpxml" || format == "fcp7";
}

std::string FormatInterchange(const std::string& format, const SXMPMeta& meta, const CollectContext& context,
                              const InterchangeFormatOptions& choices) {
  CollectRequest request;
  request.start = context.windowStart;
  request.duration = context.windowDuration;
  request.options = context.options;
  request.markerTypes = choices.types;
  if (format == "otio") return OnFile(context.sourceName, [&] { return OTIOExport::Write(meta, request); });
  if (format == "fcpxml") return OnFile(context.sourceName, [&] { return FCPXMLExport::Write(meta, request); });
  if (format == "fcp7") return OnFile(context.sourceName, [&] { return FCP7XMLExport::Write(meta, request); });
  const std::string& timecodeStart = choices.timecodeStart;

  EDLOptions options;
  const FrameRate rate = context.timecodeRate.IsSet() ? context.timecodeRate : FrameRate{25, 1};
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
  if (choices.edlTrack < 1) throw UsageError("--track must be a track number from 1");
  options.track = choices.edlTrack;
  const int tracks = OnFile(context.sourceName, [&] { return EDLExport::TrackCount(meta, request); });
  if (choices.edlTrack > tracks)
    throw UsageError("--track " + std::to_string(choices.edlTrack) + ": " + context.sourceName + " has " +
                     std::to_string(tracks) + (tracks == 1 ? " EDL track" : " EDL tracks") +
                     " (clips that overlap go on separate tracks)");
  return OnFile(context.sourceName, [&] { return EDLExport::Write(meta, request, options); });
}

}  // namespace qelchrono::tool
