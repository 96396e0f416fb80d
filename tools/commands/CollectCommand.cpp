// qelchrono collect FILE... [--start T] [--duration T] [--options LIST] [--format F] [--types LIST] [--rate R]
//                          [--timecode-start TC] [-j N] [-o OUT]

#include <cstdio>
#include <memory>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/LeaveToExit.h"
#include "commands/ArchiveRun.h"
#include "commands/DocumentRate.h"
#include "commands/ReportOutput.h"
#include <qelchrono/ChapterList.h>
#include "format/Formats.h"
#include "format/InterchangeFormats.h"
#include <qelchrono/CollectRequest.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/NativeChapters.h>

namespace qelchrono::tool {
namespace {

// The options as typed. Times stay text because reading them can need the frame rate of each
// document. An empty `rate` or `types` means the option was not given, and 0 `jobs` means one per
// core.
struct CollectOptions {
  std::vector<std::string> files;
  std::string start = "0";
  std::string duration = "max";
  std::string options = std::to_string(XMPTemporalMetadataCollector::kCollectDefaultOptions);
  std::string format = "table";
  std::string types;
  std::string rate;
  std::string timecodeStart = "00:00:00:00";
  int track = 1;
  std::string out = "-";
  unsigned jobs = 0;
  bool nativeChapters = false;
};

// The formats that are written from a list of sequential chapters. They prefer Chapter markers
// when --types is absent and need to know where the time line ends.
bool IsChapterFormat(const std::string& format) {
  return format == "webvtt" || format == "ffmetadata" || format == "chapters";
}

// Checks whatever can be checked without a document first, so a bad option ends the run before the
// output is set up or a file is opened. After that, `work` does the whole job for one file.
void RunCollect(const CollectOptions& o) {
  const ArchiveInputs inputs = ExpandInputs(o.files);
  if (inputs.many && o.format != "table" && o.format != "json" && o.format != "csv")
    throw UsageError("--format " + o.format + " describes one document: give one FILE (table, json and csv take many)");
  // The syntax is checked once here; timecode without a rate is read per
  // document, at its first track's rate (else the media's).
  for (const auto& [option, text] : {std::make_pair("--start", o.start), std::make_pair("--duration", o.duration)})
    try {
      // "max" parses to INT64_MAX ticks, which means "to the end" for a duration but is no
      // position to start from. `option` is a char pointer, so it is compared through std::string
      // to match the characters and not the address.
      if (ParseTimeArgument(ForSyntaxCheck(text), FrameRate{1000, 1}).ticks == INT64_MAX && option == std::string("--start"))
        throw UsageError("--start cannot be \"max\"");
    } catch (const TimeSyntaxError& e) {
      throw UsageError(std::string(option) + ": bad time '" + text + "': " + e.what());
    }
  CollectRequest base;
  base.options = CollectRequest::ParseOptions(o.options);
  FrameRate rate;
  // Stays unset without --rate; the table then picks a rate from each document.
  if (!o.rate.empty()) rate = ParseRateOption("--rate", o.rate);
  // "all" and a missing --types both give an empty list, which filters nothing. The flag tells
  // them apart, since only the missing option lets the chapter formats narrow the list to Chapter.
  const bool allTypes = o.types == "all";
  const std::vector<std::string> types = allTypes ? std::vector<std::string>{} : CollectRequest::ParseTypeList(o.types);

  ReportOutput output(o.out);
  // Can run on several threads at once. What it captures from outside is only read; the document,
  // the request and the composition belong to the one call, and text leaves through `out` alone.
  auto work = [&](const std::string& file, TextSink& out) {
    MediaDocument input = MediaDocument::Open(file);
    // The container's own chapters as one more track, so that every format reports them.
    if (o.nativeChapters)
      OnFile(input.DisplayName(), [&] { AddNativeChapterTrack(input.Meta(), input.NativeChapters().chapters); });
    // The library's view of the composition, read once and only when needed.
    std::shared_ptr<const XMPComposition> composition;
    // Builds the composition at the first call and hands out the same one afterwards. It has to be
    // called after the native chapters are added above, or the cached view would lack their track.
    auto facts = [&]() -> std::shared_ptr<const XMPComposition> {
      if (!composition)
        composition = OnFile(input.DisplayName(), [&] { return std::make_shared<const XMPComposition>(input.Meta()); });
      return composition;
    };
    // A copy for each file, because the same text can mean different ticks: "00:00:01:12" is 1.5 s
    // in a document at 24 fps and 1.25 s in one at 48.
    CollectRequest request = base;
    request.start = ParseDocumentTimeOption("--start", o.start, input, facts).ticks;
    request.duration = ParseDocumentTimeOption("--duration", o.duration, input, facts).ticks;
    // The editorial exports collect for themselves: one collector run.
    if (IsInterchangeFormat(o.format)) {
      // The types go along in the request, as this path returns before the Filter call below.
      request.markerTypes = types;
      return out.Append(FormatInterchange(o.format, input, request, rate, o.timecodeStart, o.track));
    }
    // `markerTypes` is still empty here, so the records are unfiltered. The search for Chapter
    // markers and the time line's end both depend on that.
    Collection records = OnFile(input.DisplayName(), [&] { return request.Collect(input.Meta()); });
    // The list from --types holds unless the next lines replace it: with no --types, a chapter
    // format and at least one Chapter record, only Chapter markers are kept. Without such a record
    // the list stays empty and every marker is reported.
    request.markerTypes = types;
    if (types.empty() && !allTypes && IsChapterFormat(o.format) && CollectRequest::HasMarkerType(records, "Chapter"))
      request.markerTypes = {"Chapter"};
    // The chapters end where the media ends, or the whole collection, unfiltered.
    const std::int64_t timelineEnd =
        IsChapterFormat(o.format)
            ? TimelineEnd(records, request.start, request.duration, input.MediaDurationTicks())
            : 0;
    // Must follow TimelineEnd: once records are dropped, the end could no longer be taken from the
    // whole collection.
    request.Filter(records);
    // Null for a single document, whose records then carry no file name. Otherwise it points at
    // the name held by `input`, which lives until this call returns.
    const std::string* fileKey = inputs.many ? &input.DisplayName() : nullptr;

    if (o.format == "json" || o.format == "csv") {
      if (o.format == "json") AppendCollectionJson(out, records, fileKey);
      else AppendCollectionCsvRows(out, records, fileKey);
      // A single file's run ends with its records.
      if (!inputs.many) LeaveToExit(std::move(records));
      return;
    }
    if (o.format == "table" || o.format == "svg") {
      // The labels serve the formats for people.
      CollectContext context;
      context.sourceName = input.DisplayName();
      context.windowStart = request.start;
      context.windowDuration = request.duration;
      context.options = request.options;
      context.timecodeRate = rate;
      context.mediaRate = input.MediaRate();
      context.mediaDuration = input.MediaDurationTicks();
      context.mediaStartTimecode = MediaStartText(input.Clock());
      context.composition = facts();
      // The timecode column counts at --rate, else the first track's rate,
      // else the media's own frame rate.
      if (!context.timecodeRate.IsSet()) {
        // Reads through `context.composition`, set just above, so the composition is not built a
        // second time.
        const TimeTextRates rates = input.TimecodeRates(*context.composition);
        if (rates.trackRate) context.timecodeRate = *rates.trackRate;
        else if (rates.mediaRate) context.timecodeRate = *rates.mediaRate;
      }
      if (o.format == "svg") return out.Append(FormatSvg(records, context));
      // Separates the tables of a run over many files. The svg form needs no heading, since
      // RunCollect refuses it for more than one document.
      if (inputs.many) out.Append("== " + input.DisplayName() + "\n");
      return out.Append(FormatCollectionTable(records, context));
    }
    // From here on only the chapter formats are left. `timelineEnd` was computed for them above
    // and is 0 for the rest.
    const std::vector<Chapter> chapters = SequentialChapters(records, timelineEnd);
    if (o.format == "webvtt") return out.Append(FormatWebVtt(chapters));
    if (o.format == "ffmetadata") return out.Append(FormatFfmetadata(chapters, facts()->Top().title));
    // The last case, "chapters", has no test of its own; the IsMember check on --format keeps
    // unknown names from landing here.
    out.Append(FormatChapterList(chapters));
  };
  output.Run([&] {
    // The header goes out once, ahead of the rows of all files, which is why `work` appends rows
    // only. It takes the same `many` flag that decides whether rows carry their file.
    if (o.format == "csv") output.Emit(CollectionCsvHeader(inputs.many));
    RunOverFiles(inputs, JobCount(o.jobs), work, [&](std::string_view text) { output.Emit(text); });
  });
}

}  // namespace

void AddCollectCommand(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The callback's copy of the shared pointer keeps them alive until then.
  auto o = std::make_shared<CollectOptions>();
  CLI::App* cmd = app.add_subcommand(
      "collect",
      "Every marker of the document and of every ingredient nested in it, on the document's own time line, "
      "clipped to a window.");
  cmd->add_option("FILE", o->files,
                  "XMP sidecars, files with an embedded XMP packet, directories (searched recursively), or -")
      ->required();
  cmd->add_option("--start", o->start, "Window start (default 0)");
  cmd->add_option("--duration", o->duration, "Window duration (default max: to the end); negative counts backwards");
  cmd->add_option("--options", o->options,
                  "Collector options: names joined by commas (base-report, component-reports, base-markers, "
                  "nested-markers, ignore-mask, normalize-reversed, dag) or a number (default 0x0F)");
  // Names outside this list are refused during parsing. A new format needs an entry here and a
  // branch in RunCollect.
  cmd->add_option("--format", o->format,
                  "table (default), json (one record a line, times in ticks), csv, webvtt (a chapters track), "
                  "ffmetadata, chapters (a video site's chapter list), svg, or the editorial interchange forms otio "
                  "(OpenTimelineIO JSON), edl (CMX 3600), fcpxml and fcp7 (FCP 7 XML)")
      ->check(CLI::IsMember(
          {"table", "json", "csv", "webvtt", "ffmetadata", "chapters", "svg", "otio", "edl", "fcpxml", "fcp7"}));
  cmd->add_option("--types", o->types,
                  "Keep only markers of these types, joined by commas (Chapter,Cue,...), or all. Default for "
                  "webvtt, ffmetadata and chapters: the Chapter markers when there are any, else all");
  cmd->add_option("--rate", o->rate,
                  "Frame rate of the table's timecode column and of the edl (default: the rate of the document's first track)");
  cmd->add_option("--timecode-start", o->timecodeStart, "edl: timecode of the record side's start (default 00:00:00:00)");
  cmd->add_option("--track", o->track,
                  "edl: the track written (default 1): clips that overlap go on separate tracks, one list each");
  cmd->add_option("-j,--jobs", o->jobs, "Files read at once (default: the number of cores)");
  cmd->add_option("-o,--output", o->out, "Write to this file (atomically) instead of standard output");
  cmd->add_flag("--native-chapters", o->nativeChapters,
                "Also report the container's own chapters (ID3 CHAP, MP4/MOV chapter track or chpl) as Chapter "
                "markers of a track of their own, \"Native chapters\", in every format");
  cmd->callback([o] { RunCollect(*o); });
}

}  // namespace qelchrono::tool
