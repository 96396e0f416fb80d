// qelchrono markers FILE... [--format table|json|csv] [-j N] [-o OUT]
// qelchrono markers set FILE --from MARKERS.json|csv [--rate NUM/DEN] (-o OUT | --in-place)

#include <cstdio>
#include <memory>

#include <qelchrono/InterchangeImport.h>
#include <qelchrono/MarkerIO.h>
#include <qelcore/UTF.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "commands/ArchiveRun.h"
#include "commands/ReportOutput.h"
#include "format/Formats.h"
#include "model/DocumentIndex.h"
#include "model/InterchangeInput.h"
#include "model/MarkerInput.h"
#include "model/MarkerRate.h"
#include "output/AtomicFile.h"
#include "output/EditedXmpOutput.h"

namespace qelchrono::tool {
namespace {

constexpr std::int64_t kTicksPerSecond = XMPDocOpsTemporal::kTicksPerSecond;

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
  bool allowEmpty = false;
};

// Each marker's track, in the order ReadAllMarkers lists the markers (track
// by track, each in start order); empty when the counts disagree.
std::vector<MarkerTrack> TracksOfMarkers(SXMPMeta& meta, std::size_t markerCount) {
  std::vector<MarkerTrack> tracks;
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) {
    MarkerTrack track;
    it->GetTrackName(&track.name);
    it->GetTrackType(&track.type);
    track.rate = FrameRate{it->GetFrameRateNumerator(), it->GetFrameRateDenominator()};
    tracks.insert(tracks.end(), it->GetMarkers().size(), track);
  }
  if (tracks.size() != markerCount) tracks.clear();
  return tracks;
}

std::string ListMarkers(const std::string& file, const std::string& format, bool many) {
  XmpInput input = ReadXmpInput(file);
  MarkerList markers;
  std::vector<MarkerTrack> tracks;
  OnFile(input.displayName, [&] {
    ReadAllMarkers(input.meta, markers);
    if (format != "table") tracks = TracksOfMarkers(input.meta, markers.size());
  });
  const std::string* fileKey = many ? &input.displayName : nullptr;
  std::string text;
  if (format == "json") AppendMarkersJson(text, markers, tracks, fileKey);
  else if (format == "csv") AppendMarkersCsvRows(text, markers, tracks, fileKey);
  else text = (many ? "== " + input.displayName + "\n" : "") + FormatMarkersTable(markers);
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

std::string MarkerLabel(const Marker& marker) {
  const std::string name = qelcore::utility::UTF16to8(marker.GetNameRef());
  return name.empty() ? "'" + marker.GetMarkerIDRef() + "'" : "'" + name + "'";
}

// --rate must not move a time: every time has to be a whole frame of it.
void CheckWholeFrames(const MarkerList& markers, FrameRate rate, const std::string& rateText) {
  for (const auto& marker : markers) {
    if (!marker) continue;
    for (std::int64_t ticks : {marker->GetStartTime().GetTicks(), marker->GetDuration().GetTicks()})
      if (!IsWholeFrames(ticks, rate))
        throw UsageError("--rate " + rateText + ": marker " + MarkerLabel(*marker) + " has a time (" +
                         FormatSeconds(ticks) + " s) that is not a whole frame at that rate and would move; "
                         "leave out --rate to keep every time exact");
  }
}

XMPTemporalMetadataInfo MarkerRecord(const Marker& marker, FrameRate trackRate) {
  using qelcore::utility::UTF16to8;
  const std::int64_t start = marker.GetStartTime().GetTicks();
  const std::int64_t duration = marker.GetDuration().GetTicks();
  // A time that is not a whole frame of its track keeps a rate of its own
  // (ticks), so it is stored exactly instead of rounded to a frame.
  FrameRate own;
  if (!IsWholeFrames(start, trackRate) || !IsWholeFrames(duration, trackRate)) own = FrameRate{kTicksPerSecond, 1};
  std::vector<XMPCuePointParam> cues;
  for (const auto& cue : marker.GetCuePointList()) cues.emplace_back(UTF16to8(cue.GetKey()), UTF16to8(cue.GetValue()));
  return XMPTemporalMetadataInfo(
      UTF16to8(marker.GetNameRef()), UTF16to8(marker.GetCommentRef()), start, own.numerator, own.denominator,
      duration, own.numerator, own.denominator, UTF16to8(marker.GetTypeRef()), UTF16to8(marker.GetLocationRef()),
      UTF16to8(marker.GetTargetRef()), UTF16to8(marker.GetCuePointTypeRef()), std::move(cues),
      UTF16to8(marker.GetSpeakerRef()), UTF16to8(marker.GetProbabilityRef()), std::string(marker.GetMarkerIDRef()),
      marker.GetExtension());
}

// Rebuilds the tracks the input names, each with its name, type and rate
// (`rate` when given), through the document's track list.
void WriteMarkerTracks(SXMPMeta& meta, const MarkerInput& input, FrameRate rate) {
  std::vector<MarkerTrack> tracks = input.tracks;
  std::vector<std::size_t> trackOf(input.markers.size());
  for (std::size_t i = 0; i < input.markers.size(); ++i) {
    if (input.trackOf[i] >= 0) {
      trackOf[i] = static_cast<std::size_t>(input.trackOf[i]);
      continue;
    }
    // A row without a track joins a track named after its type.
    const std::string type = qelcore::utility::UTF16to8(input.markers[i]->GetTypeRef());
    std::size_t found = 0;
    while (found < tracks.size() && !(tracks[found].name == type && !tracks[found].rate.IsSet())) ++found;
    if (found == tracks.size()) tracks.push_back(MarkerTrack{type, "", FrameRate{}});
    trackOf[i] = found;
  }
  std::vector<XMPTrack> built;
  for (const MarkerTrack& track : tracks) {
    FrameRate trackRate = rate.IsSet() ? rate : track.rate;
    if (!trackRate.IsSet()) trackRate = FrameRate{kTicksPerSecond, 1};
    built.emplace_back(track.name.c_str(), track.type.c_str(), trackRate.numerator, trackRate.denominator);
  }
  for (std::size_t i = 0; i < input.markers.size(); ++i) {
    XMPTrack& track = built[trackOf[i]];
    built[trackOf[i]].AddMarker(MarkerRecord(
        *input.markers[i], FrameRate{track.GetFrameRateNumerator(), track.GetFrameRateDenominator()}));
  }
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  document.DeleteAllTracks();
  for (std::size_t t = 0; t < built.size(); ++t) document.AddTrack(tracks[t].name.c_str(), built[t]);
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
}

void RunSet(const SetOptions& o) {
  if (o.file == "-" && o.from == "-") throw UsageError("FILE and --from cannot both be standard input");
  FrameRate rate;
  if (!o.rate.empty()) rate = ParseRateOption("--rate", o.rate);
  XmpInput input = ReadXmpInput(o.file);
  const std::string outPath = ChooseOutputPath(input, o.out, o.inPlace);
  if (IsInterchangeInput(o.from)) {
    if (!o.rate.empty()) throw UsageError("--rate does not apply to an interchange file: each time keeps its own rate");
    SetMarkersFromInterchange(input.meta, o.from, ReadWholeFile(o.from, InterchangeImport::kMaxInputBytes),
                              DisplayName(o.from), o.allowEmpty);
    WriteEditedXmp(input, outPath, input.meta);
    return;
  }
  const std::string markersName = DisplayName(o.from);
  MarkerInput parsed = ReadMarkerInput(ReadWholeFile(o.from), markersName);
  for (const std::string& note : parsed.notes) std::fprintf(stderr, "qelchrono: note: %s\n", note.c_str());
  RefuseEmptyMarkerFile(parsed.markers.size(), markersName, o.allowEmpty);
  if (rate.IsSet()) CheckWholeFrames(parsed.markers, rate, o.rate);
  const bool namesTracks = !parsed.tracks.empty();
  const FrameRate written =
      namesTracks || rate.IsSet() ? rate : OnFile(input.displayName, [&] { return DefaultMarkerRate(input.meta, parsed.markers); });
  // What the write can refuse is the markers' texts: the marker file's fault.
  OnFile(markersName, [&] {
    if (namesTracks) WriteMarkerTracks(input.meta, parsed, written);
    else WriteAllMarkers(parsed.markers, input.meta, written.numerator, written.denominator);
  });
  WriteEditedXmp(input, outPath, input.meta);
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
  set->add_flag("--allow-empty", s->allowEmpty,
                "Accept a marker file without markers (0 bytes, or only a header): every marker is removed");
  set->callback([s] { RunSet(*s); });
  cmd->callback([o, set] {
    if (!set->parsed()) RunMarkers(*o);
  });
}

}  // namespace qelchrono::tool
