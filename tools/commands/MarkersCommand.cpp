// qelchrono markers FILE... [--chapters] [--format table|json|csv] [-j N] [-o OUT]
// qelchrono markers set FILE [--from MARKERS.json|csv|ffmetadata|media] [--native-chapters] [--rate NUM/DEN]
//                    (-o OUT | --in-place)

#include <cstdio>
#include <memory>

#include <qelchrono/MarkerIO.h>

#include "app/CommandHelp.h"
#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "commands/ArchiveRun.h"
#include "commands/ReportOutput.h"
#include "format/Formats.h"
#include <qelchrono/MarkerList.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/NativeChapters.h>

namespace qelchrono::tool {
namespace {

// The defaults here mean something further on: `out` starts as "-", so the report goes to standard
// output, and `jobs` at 0 is the "not given" value that is handed to JobCount.
struct MarkersOptions {
  std::vector<std::string> files;
  std::string format = "table";
  std::string out = "-";
  unsigned jobs = 0;
  bool chapters = false;
};

// `out` starts empty, unlike in MarkersOptions: "-" is an explicit request for standard output, so
// it has to stay distinct from no -o at all. Both `out` and `inPlace` are passed to OutputPath,
// which works out the destination.
struct SetOptions {
  std::string file;
  std::string from;
  std::string rate;
  std::string out;
  bool inPlace = false;
  bool allowEmpty = false;
  bool nativeChapters = false;
};

// Shared by the XMP and the native chapter listings, so both give the same layouts. CSV comes back
// as rows alone, because RunMarkers emits the header once for the whole run. With `many`, each
// file's part names its source: a "== name" line above a table, or a file key in json and csv.
std::string FormatMarkers(SXMPMeta& meta, const std::string& name, const std::string& format, bool many) {
  MarkerList markers;
  std::vector<MarkerTrack> tracks;
  OnFile(name, [&] {
    ReadAllMarkers(meta, markers);
    // The table has no use for the tracks, so they are read just for json and csv, whose writers
    // take them alongside the markers.
    if (format != "table") tracks = TracksOfMarkers(meta, markers.size());
  });
  const std::string* fileKey = many ? &name : nullptr;
  std::string text;
  if (format == "json") AppendMarkersJson(text, markers, tracks, fileKey);
  else if (format == "csv") AppendMarkersCsvRows(text, markers, tracks, fileKey);
  else text = (many ? "== " + name + "\n" : "") + FormatMarkersTable(markers);
  return text;
}

// `input` has to stay alive until FormatMarkers returns, since that works on the document's own
// metadata by reference.
std::string ListMarkers(const std::string& file, const std::string& format, bool many) {
  MediaDocument input = MediaDocument::Open(file);
  return FormatMarkers(input.Meta(), input.DisplayName(), format, many);
}

// --chapters: the container's own chapters, as Chapter markers of one track
// (the same table, json and csv, so 'markers set --from' reads them back).
std::string ListNativeChapters(const std::string& file, const std::string& format, bool many) {
  const std::string name = InputDisplayName(file);
  // The chapters are written into a scratch SXMPMeta and read back by FormatMarkers, so they take
  // the same path as markers from a document. Standard input has no path to open, so its bytes are
  // read first and passed with the display name.
  qelmedia::NativeChapterRead read;
  try {
    read = file == "-" ? qelmedia::ReadNativeChaptersFromBytes(ReadInputBytes(file), name)
                       : qelmedia::ReadNativeChapters(file);
  } catch (const qelmedia::MediaError& e) {
    throw InputError(e.what(), 0, 0, file);
  }
  SXMPMeta meta;
  // A container without chapters leaves `meta` empty and no track is written; the listing is then
  // formatted from an empty set rather than reported as an error.
  if (!read.chapters.empty()) OnFile(name, [&] { WriteMarkerList(meta, NativeChapterMarkers(read.chapters)); });
  return FormatMarkers(meta, name, format, many);
}

// Arguments are checked and inputs expanded before the output is set up, so a usage error comes
// before any report text. FILE is checked here because the parser cannot require it: 'markers set'
// shares the parent command and has a FILE of its own.
void RunMarkers(const MarkersOptions& o, const CLI::App& command) {
  if (o.files.empty()) throw UsageError("markers: FILE is required (or use 'markers set'; " + SeeHelp(command) + ")");
  // "markers add clip.mp4": a word that is neither a file nor 'set'.
  if (LooksLikeMistypedSubcommand(command, o.files.front()))
    throw UsageError(UnknownSubcommandMessage(command, o.files.front(), true));
  const ArchiveInputs inputs = ExpandInputs(o.files);
  ReportOutput output(o.out);
  output.Run([&] {
    // Emitted ahead of the files, so the header stands once at the top however many inputs follow,
    // and is there even when they hold no markers.
    if (o.format == "csv") output.Emit(MarkersCsvHeader(inputs.many));
    // The first callback builds one file's text and touches only the sink it is given; the second
    // alone passes text to `output`. Keep that split: files may be read at once, and ReportOutput
    // has no locking of its own.
    RunOverFiles(
        inputs, JobCount(o.jobs),
        [&](const std::string& file, TextSink& out) {
          out.Append(o.chapters ? ListNativeChapters(file, o.format, inputs.many) : ListMarkers(file, o.format, inputs.many));
        },
        [&](std::string_view text) { output.Emit(text); });
  });
}

// With --native-chapters the document's chapter list (as the chapter
// exports build it, the last ending at the media's end) also replaces the
// container's own chapters, in the same write.
void SaveSet(const MediaDocument& input, const std::string& outPath, const SetOptions& o) {
  if (!o.nativeChapters) return NoteWrite(outPath, input.SaveReporting(outPath));
  // Built from the document as it stands now, so after --from the chapters come from the markers
  // just set. The media's length is passed along to close the last chapter.
  const std::vector<qelmedia::NativeChapter> chapters =
      OnFile(input.DisplayName(), [&] { return DocumentChapters(input.Meta(), input.MediaDurationTicks()); });
  NoteWrite(outPath, input.SaveReporting(outPath, chapters));
}

// Works in a fixed order: option checks, opening the document, resolving the destination,
// replacing the markers, then the save. An error thrown while the marker file is read therefore
// ends the command before SaveReporting is reached.
void RunSet(const SetOptions& o) {
  // Without --from the document's markers stay as they are, which is useful only when
  // --native-chapters copies them into the container; with neither option there would be nothing
  // to do.
  if (o.from.empty() && !o.nativeChapters)
    throw UsageError("markers set: --from is required (or --native-chapters, to write the document's Chapter markers "
                     "as the container's chapters; see qelchrono markers set --help)");
  // Standard input can be read through only once, so it cannot supply both the document and the
  // marker list.
  if (o.file == "-" && o.from == "-") throw UsageError("FILE and --from cannot both be standard input");
  // Stays unset when --rate is absent, which is how SetMarkersFromFile is told that no rate was
  // forced. A malformed rate is refused before FILE is opened.
  std::optional<FrameRate> rate;
  if (!o.rate.empty()) rate = ParseRateOption("--rate", o.rate);
  MediaDocument input = MediaDocument::Open(o.file);
  const std::string outPath = input.OutputPath({o.out, o.inPlace});
  // Notes go to standard error because standard output may be carrying the resulting sidecar (-o
  // -).
  if (!o.from.empty())
    for (const std::string& note : SetMarkersFromFile(input, o.from, rate, o.allowEmpty))
      std::fprintf(stderr, "qelchrono: note: %s\n", note.c_str());
  SaveSet(input, outPath, o);
}

}  // namespace

// Registers the listing on 'markers' itself and the replacement on its 'set' subcommand. CLI11
// keeps references to the option fields and fills them at parse time, after this function has
// returned, so the structs are held by shared_ptr and the callbacks' copies keep them alive.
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
  cmd->add_flag("--chapters", o->chapters,
                "List the container's own chapters (ID3 CHAP, MP4/MOV chapter track or chpl, Matroska) as Chapter "
                "markers instead of the XMP's markers");
  // Zero subcommands is the plain listing, one is 'set'.
  cmd->require_subcommand(0, 1);

  CLI::App* set = cmd->add_subcommand(
      "set",
      "Replace all markers of the document with those of a marker file (json or csv as 'markers' or 'collect' "
      "write them); the result goes into a media file of FILE's format, an XMP sidecar (-o OUT.xmp) or, with --in-place, back into FILE. Rows that name their track (trackName, trackType, "
      "trackRate) rebuild those tracks; others get one track per marker type.");
  set->add_option("FILE", s->file, "The document: XMP sidecar, file with an embedded packet, or -")->required();
  set->add_option("--from", s->from, "Marker list: JSON (one object a line, or an array) or CSV, or -; or an editorial interchange file by its extension: .otio, .edl (--rate: its timecode rate), .fcpxml, .fcpxmld, .xml (FCP 7), .vtt; or chapters: an FFmpeg metadata file (;FFMETADATA1) or a media file holding chapters (MP3, MP4, M4A, M4B, MOV, MKV), read as the Chapter markers of one track");
  set->add_option("--rate", s->rate,
                  "Frame rate of every new track, NUM/DEN; refused when a time is not a whole frame of it "
                  "(default: the rates the rows name, else the first track's rate when every time is a whole "
                  "frame of it, else ticks; a media file without tracks: the media's frame rate, or sample rate "
                  "for audio)");
  set->add_option("-o,--output", s->out, "Output: a media file of the input's format, or a sidecar (.xmp, or - for standard output); written atomically");
  set->add_flag("--in-place", s->inPlace, "Rewrite FILE itself (a sidecar, or the XMP inside a media file)");
  set->add_flag("--allow-empty", s->allowEmpty,
                "Accept a marker file without markers (0 bytes, or only a header): every marker is removed");
  set->add_flag("--native-chapters", s->nativeChapters,
                "Also write the document's Chapter markers (all markers when there are none; sequential, the last "
                "ending at the media's end) as the container's own chapters, replacing those it has: MP3, MP4, M4A, "
                "M4B and MOV outputs");
  set->footer(
      "\nMarker lists: keys and CSV columns in any case and spacing (startTime, Start Time, start_time), with "
      "the names people use: start, end, duration (or length), name (title, label), comment (note, "
      "description), type, markerID (id).\n"
      "Times: start, end and duration read as on the command line: 2.5 and 90 are seconds; 1:30, "
      "00:00:03:12 (at the row's trackRate, else the document's first track, else the media's rate), 90s, "
      "1200t, 25f25. startTime and duration in a row with startTime are ticks as 'markers --format json|csv' "
      "write them (254016000000 a second, read back exactly); a whole number under 1000000 there is refused "
      "(write 2s or 2t) unless the row has every field those writers write. A list whose every row lacks a "
      "start is refused.\n");
  set->callback([s] { RunSet(*s); });
  // CLI11 runs the parent's callback as well when a subcommand was parsed, so without this test
  // 'markers set' would go on to RunMarkers and fail there for want of a FILE.
  cmd->callback([o, set, cmd] {
    if (!set->parsed()) RunMarkers(*o, *cmd);
  });
}

}  // namespace qelchrono::tool
