#include "format/InterchangeFormats.h"

#include <algorithm>
#include <cstdio>

#include <qelchrono/EDLExport.h>
#include <qelchrono/FCP7XMLExport.h>
#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/OTIOExport.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {

bool IsInterchangeFormat(const std::string& format) {
  return format == "otio" || format == "edl" || format == "fcpxml" || format == "fcp7";
}

std::string FormatInterchange(const std::string& format, const MediaDocument& document, CollectRequest request,
                              FrameRate rate, const std::string& timecodeStart, int edlTrack) {
  const SXMPMeta& meta = document.Meta();
  const std::string& name = document.DisplayName();
  // Where the document's tracks state no rate, the exports count at the media's.
  request.mediaRate = document.VideoRate();
  if (format == "otio") return OnFile(name, [&] { return OTIOExport::Write(meta, request, document.OTIOOptions()); });
  if (format == "fcpxml") return OnFile(name, [&] { return FCPXMLExport::Write(meta, request); });
  if (format == "fcp7") return OnFile(name, [&] { return FCP7XMLExport::Write(meta, request); });

  // --rate, else the export's own: the first track's, else the media's, else 25.
  EDLOptions options;
  if (rate.IsSet()) {
    options.rateNumerator = rate.numerator;
    options.rateDenominator = rate.denominator;
  }
  if (edlTrack < 1) throw UsageError("--track must be a track number from 1");
  options.track = edlTrack;
  std::string start = timecodeStart;
  // A start of zeros (00:00:00:00, 00:00:00;00) is 0 at any rate: no rate is looked up for it.
  const bool zero = start.find('@') == std::string::npos && start.find_first_of('0') != std::string::npos &&
                    start.find_first_not_of("0:;") == std::string::npos;
  if (!zero && start.find('@') == std::string::npos) {
    if (!rate.IsSet()) {
      // The rate the export picks, read here only when a start needs it.
      const TimeTextRates rates = OnFile(name, [&] { return document.TimecodeRates(); });
      const bool trackRate = rates.trackRate && rates.trackRate->IsSet() &&
                             !(rates.trackRate->numerator == 1 && rates.trackRate->denominator == 1);
      rate = trackRate ? *rates.trackRate : rates.mediaRate ? *rates.mediaRate : FrameRate{25, 1};
    }
    // The EDL's own timecode: drop-frame at a drop-frame rate, whichever
    // separator was typed (01:00:00:00 there means one hour of the clock).
    const std::size_t last = start.find_last_of(':');
    if (IsDropFrameRate(rate) && last != std::string::npos && std::count(start.begin(), start.end(), ':') == 3)
      start[last] = ';';
    start += "@" + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
  }
  options.timecodeStart = zero ? 0 : ParseTimeOption("--timecode-start", start).ticks;
  if (options.timecodeStart < 0 || options.timecodeStart == INT64_MAX)
    throw UsageError("--timecode-start must be a timecode from 00:00:00:00");
  int tracks = 1;
  options.trackCount = &tracks;
  try {
    std::string list = OnFile(name, [&] { return EDLExport::Write(meta, request, options); });
    if (tracks > 1)
      std::fprintf(stderr, "qelchrono: note: %s: its clips overlap and need %d EDL tracks; this list is track %d "
                   "(--track N writes the others)\n", name.c_str(), tracks, edlTrack);
    return list;
  } catch (const InputError&) {
    // A track past the last is the command line's fault (the export has
    // said how many there are): one collection either way.
    if (edlTrack == 1) throw;
    if (edlTrack <= tracks) throw;
    throw UsageError("--track " + std::to_string(edlTrack) + ": " + name + " has " + std::to_string(tracks) +
                     (tracks == 1 ? " EDL track" : " EDL tracks") + " (clips that overlap go on separate tracks)");
  }
}

}  // namespace qelchrono::tool
