// qelchrono markers FILE [--format table|json|csv]
// qelchrono markers set FILE --from MARKERS.json|csv [--rate NUM/DEN] (-o OUT | --in-place)

#include <memory>

#include <qelchrono/MarkerIO.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "format/Formats.h"
#include "model/DocumentIndex.h"
#include "model/InterchangeInput.h"
#include "model/MarkerInput.h"
#include "output/AtomicFile.h"
#include "output/EditedXmpOutput.h"

namespace qelchrono::tool {
namespace {

__extension__ typedef __int128 Int128;

struct MarkersOptions {
  std::string file;
  std::string format = "table";
  std::string out = "-";
};

struct SetOptions {
  std::string file;
  std::string from;
  std::string rate;
  std::string out;
  bool inPlace = false;
};

void RunMarkers(const MarkersOptions& o) {
  if (o.file.empty()) throw UsageError("markers: FILE is required (or use 'markers set')");
  XmpInput input = ReadXmpInput(o.file);
  MarkerList markers;
  OnFile(input.displayName, [&] { ReadAllMarkers(input.meta, markers); });
  std::string text;
  if (o.format == "json") text = FormatMarkersJson(markers);
  else if (o.format == "csv") text = FormatMarkersCsv(markers);
  else text = FormatMarkersTable(markers);
  WriteOutput(o.out, text);
}

bool WholeFrames(std::int64_t ticks, FrameRate rate) {
  if (ticks == XMPDocOpsTemporal::kTimeUnspecified) return true;
  return static_cast<Int128>(ticks) * rate.numerator %
             (static_cast<Int128>(rate.denominator) * XMPDocOpsTemporal::kTicksPerSecond) == 0;
}

// Without --rate: the rate of the document's first track when every new
// marker time is a whole number of its frames, else ticks, so that no time
// is rounded on the way into the XMP.
FrameRate DefaultRate(const SXMPMeta& meta, const MarkerList& markers) {
  const FrameRate ticks{XMPDocOpsTemporal::kTicksPerSecond, 1};
  const std::optional<FrameRate> firstTrackRate = FirstTrackRate(XMPComposition(meta));
  if (!firstTrackRate || !firstTrackRate->IsSet()) return ticks;
  const FrameRate rate = *firstTrackRate;
  for (const auto& m : markers)
    if (!WholeFrames(m->GetStartTime().GetTicks(), rate) || !WholeFrames(m->GetDuration().GetTicks(), rate))
      return ticks;
  return rate;
}

void RunSet(const SetOptions& o) {
  if (o.file == "-" && o.from == "-") throw UsageError("FILE and --from cannot both be standard input");
  FrameRate rate;
  if (!o.rate.empty()) rate = ParseRateOption("--rate", o.rate);
  XmpInput input = ReadXmpInput(o.file);
  const std::string outPath = ChooseOutputPath(input, o.out, o.inPlace);
  if (IsInterchangeInput(o.from)) {
    if (!o.rate.empty()) throw UsageError("--rate does not apply to an interchange file: each time keeps its own rate");
    SetMarkersFromInterchange(input.meta, o.from, ReadWholeFile(o.from), DisplayName(o.from));
    WriteEditedXmp(input, outPath, input.meta);
    return;
  }
  const std::string markersName = DisplayName(o.from);
  MarkerList markers = ParseMarkerList(ReadWholeFile(o.from), markersName);
  if (!rate.IsSet()) rate = OnFile(input.displayName, [&] { return DefaultRate(input.meta, markers); });
  // What the write can refuse is the markers' texts: the marker file's fault.
  OnFile(markersName, [&] { WriteAllMarkers(markers, input.meta, rate.numerator, rate.denominator); });
  WriteEditedXmp(input, outPath, input.meta);
}

}  // namespace

void AddMarkersCommand(CLI::App& app) {
  auto o = std::make_shared<MarkersOptions>();
  auto s = std::make_shared<SetOptions>();
  CLI::App* cmd = app.add_subcommand("markers", "List all markers of the document's tracks as Marker records.");
  cmd->add_option("FILE", o->file, "XMP sidecar, file with an embedded packet, or -");
  cmd->add_option("--format", o->format, "table (default), json or csv")->check(CLI::IsMember({"table", "json", "csv"}));
  cmd->add_option("-o,--output", o->out, "Write to this file (atomically) instead of standard output");
  cmd->require_subcommand(0, 1);

  CLI::App* set = cmd->add_subcommand(
      "set",
      "Replace all markers of the document with those of a marker file (json or csv as 'markers' writes them); "
      "the result goes into a media file of FILE's format, or an XMP sidecar (-o OUT.xmp).");
  set->add_option("FILE", s->file, "The document: XMP sidecar, file with an embedded packet, or -")->required();
  set->add_option("--from", s->from, "Marker list: JSON (one object a line, or an array) or CSV, or -; or an editorial interchange file by its extension: .otio, .edl, .fcpxml, .vtt")->required();
  set->add_option("--rate", s->rate,
                  "Frame rate of the new tracks, NUM/DEN (default: the first track's rate when every time is a "
                  "whole frame of it, else ticks)");
  set->add_option("-o,--output", s->out, "Output: a media file of the input's format, or a sidecar (.xmp, or - for standard output); written atomically");
  set->add_flag("--in-place", s->inPlace, "Rewrite FILE itself (a sidecar, or the XMP inside a media file)");
  set->callback([s] { RunSet(*s); });
  cmd->callback([o, set] {
    if (!set->parsed()) RunMarkers(*o);
  });
}

}  // namespace qelchrono::tool
