// qelchrono markers FILE... [--format table|json|csv] [-j N] [-o OUT]
// qelchrono markers set FILE --from MARKERS.json|csv [--rate NUM/DEN] (-o OUT | --in-place)

#include <cstdio>
#include <memory>

#include <qelchrono/MarkerIO.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "commands/ArchiveRun.h"
#include "commands/ReportOutput.h"
#include "format/Formats.h"
#include "model/InterchangeInput.h"
#include <qelchrono/MarkerList.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {
namespace {

struct MarkersOptions {
  std::vector<std::string> files;
  std::string format = "table";
  std::string out = "-";
  unsigned jobs = 0;
};

struct SetOptions {
  std::string file;
  std::string from;
  std::string rate;
  std::string out;
  bool inPlace = false;
};

std::string ListMarkers(const std::string& file, const std::string& format, bool many) {
  MediaDocument input = MediaDocument::Open(file);
  MarkerList markers;
  std::vector<MarkerTrack> tracks;
  OnFile(input.DisplayName(), [&] {
    ReadAllMarkers(input.Meta(), markers);
    if (format != "table") tracks = TracksOfMarkers(input.Meta(), markers.size());
  });
  const std::string* fileKey = many ? &input.DisplayName() : nullptr;
  std::string text;
  if (format == "json") AppendMarkersJson(text, markers, tracks, fileKey);
  else if (format == "csv") AppendMarkersCsvRows(text, markers, tracks, fileKey);
  else text = (many ? "== " + input.DisplayName() + "\n" : "") + FormatMarkersTable(markers);
  return text;
}

void RunMarkers(const MarkersOptions& o) {
  if (o.files.empty()) throw UsageError("markers: FILE is required (or use 'markers set')");
  const ArchiveInputs inputs = ExpandInputs(o.files);
  ReportOutput output(o.out);
  output.Run([&] {
    if (o.format == "csv") output.Emit(MarkersCsvHeader(inputs.many));
    RunOverFiles(
        inputs, JobCount(o.jobs),
        [&](const std::string& file, TextSink& out) { out.Append(ListMarkers(file, o.format, inputs.many)); },
        [&](std::string_view text) { output.Emit(text); });
  });
}

void RunSet(const SetOptions& o) {
  if (o.file == "-" && o.from == "-") throw UsageError("FILE and --from cannot both be standard input");
  MarkerWriteRates rates;
  if (!o.rate.empty()) rates.rate = ParseRateOption("--rate", o.rate);
  MediaDocument input = MediaDocument::Open(o.file);
  const std::string outPath = input.OutputPath({o.out, o.inPlace});
  if (IsInterchangeInput(o.from)) {
    if (!o.rate.empty()) throw UsageError("--rate does not apply to an interchange file: each time keeps its own rate");
    SetMarkersFromInterchange(input.Meta(), o.from, ReadInputBytes(o.from), InputDisplayName(o.from));
    input.Save(outPath);
    return;
  }
  const std::string markersName = InputDisplayName(o.from);
  // A timecode without "@rate" in the list counts frames of the document's first
  // track, else of the media.
  const TimeTextRates listRates = OnFile(o.file, [&] { return input.TimecodeRates(); });
  MarkerListInput parsed = ReadMarkerList(ReadInputBytes(o.from), markersName, listRates);
  for (const std::string& note : parsed.notes) std::fprintf(stderr, "qelchrono: note: %s\n", note.c_str());
  // A document without tracks takes the media's own rate.
  rates.mediaRate = input.MediaRate();
  // What the write can refuse is the markers' texts: the marker file's fault.
  OnFile(markersName, [&] { WriteMarkerList(input.Meta(), parsed, rates); });
  input.Save(outPath);
}

}  // namespace

void AddMarkersCommand(CLI::App& app) {
  auto o = std::make_shared<MarkersOptions>();
  auto s = std::make_shared<SetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "markers", "List all markers of the document's tracks as Marker records, with their tracks.");
  cmd->add_option("FILE", o->files, "XMP sidecars, files with an embedded packet, directories, or -");
  cmd->add_option("--format", o->format, "table (default), json or csv (both read back by 'markers set')")
      ->check(CLI::IsMember({"table", "json", "csv"}));
  cmd->add_option("-j,--jobs", o->jobs, "Files read at once (default: the number of cores)");
  cmd->add_option("-o,--output", o->out, "Write to this file (atomically) instead of standard output");
  cmd->require_subcommand(0, 1);

  CLI::App* set = cmd->add_subcommand(
      "set",
      "Replace all markers of the document with those of a marker file (json or csv as 'markers' or 'collect' "
      "write them); the result goes into a media file of FILE's format, an XMP sidecar (-o OUT.xmp) or, with --in-place, back into FILE. Rows that name their track (trackName, trackType, "
      "trackRate) rebuild those tracks; others get one track per marker type.");
  set->add_option("FILE", s->file, "The document: XMP sidecar, file with an embedded packet, or -")->required();
  set->add_option("--from", s->from, "Marker list: JSON (one object a line, or an array) or CSV, or -; or an editorial interchange file by its extension: .otio, .edl, .fcpxml, .vtt")->required();
  set->add_option("--rate", s->rate,
                  "Frame rate of every new track, NUM/DEN; refused when a time is not a whole frame of it "
                  "(default: the rates the rows name, else the first track's rate when every time is a whole "
                  "frame of it, else ticks)");
  set->add_option("-o,--output", s->out, "Output: a media file of the input's format, or a sidecar (.xmp, or - for standard output); written atomically");
  set->add_flag("--in-place", s->inPlace, "Rewrite FILE itself (a sidecar, or the XMP inside a media file)");
  set->callback([s] { RunSet(*s); });
  cmd->callback([o, set] {
    if (!set->parsed()) RunMarkers(*o);
  });
}

}  // namespace qelchrono::tool
