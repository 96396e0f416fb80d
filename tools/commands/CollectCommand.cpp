// qelchrono collect FILE [--start T] [--duration T] [--options LIST] [--format F] [--rate R] [-o OUT]

#include <memory>
#include <string>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "format/Formats.h"
#include "format/InterchangeFormats.h"
#include "model/DocumentIndex.h"
#include "output/AtomicFile.h"

namespace qelchrono::tool {
namespace {

struct CollectOptions {
  std::string file;
  std::string start = "0";
  std::string duration = "max";
  std::string options = std::to_string(XMPTemporalMetadataCollector::kCollectDefaultOptions);
  std::string format = "table";
  std::string rate;
  std::string timecodeStart = "00:00:00:00";
  std::string out = "-";
};

void RunCollect(const CollectOptions& o) {
  TimeValue start = ParseTimeOption("--start", o.start);
  TimeValue duration = ParseTimeOption("--duration", o.duration);
  if (start.ticks == XMPDocOpsTemporal::kTimeUnspecified) throw UsageError("--start cannot be \"max\"");
  unsigned char options = ParseCollectOptions(o.options);

  XmpInput input = ReadXmpInput(o.file);
  CollectContext context;
  context.sourceName = input.displayName;
  context.windowStart = start.ticks;
  context.windowDuration = duration.ticks;
  context.options = options;
  if (!o.rate.empty()) context.timecodeRate = ParseRateOption("--rate", o.rate);
  IndexDocuments(input.meta, context);
  Collection records = CollectRecords(input.meta, options, start.ticks, duration.ticks, input.displayName);

  std::string text;
  if (o.format == "table") text = FormatCollectionTable(records, context);
  else if (o.format == "json") text = FormatCollectionJson(records);
  else if (o.format == "csv") text = FormatCollectionCsv(records);
  else if (o.format == "webvtt") text = FormatWebVtt(records, context);
  else if (o.format == "ffmetadata") text = FormatFfmetadata(records, context);
  else if (o.format == "chapters") text = FormatChapterList(records, context);
  else if (o.format == "svg") text = FormatSvg(records, context);
  else if (IsInterchangeFormat(o.format)) text = FormatInterchange(o.format, input.meta, context, o.timecodeStart);
  WriteOutput(o.out, text);
}

}  // namespace

void AddCollectCommand(CLI::App& app) {
  auto o = std::make_shared<CollectOptions>();
  CLI::App* cmd = app.add_subcommand(
      "collect",
      "Every marker of the document and of every ingredient nested in it, on the document's own time line, "
      "clipped to a window.");
  cmd->add_option("FILE", o->file, "XMP sidecar, any file with an embedded XMP packet, or - for standard input")
      ->required();
  cmd->add_option("--start", o->start, "Window start (default 0)");
  cmd->add_option("--duration", o->duration, "Window duration (default max: to the end); negative counts backwards");
  cmd->add_option("--options", o->options,
                  "Collector options: names joined by commas (base-report, component-reports, base-markers, "
                  "nested-markers, ignore-mask, normalize-reversed, dag) or a number (default 0x0F)");
  cmd->add_option("--format", o->format, "table (default), json (one record a line, times in ticks), csv, webvtt, ffmetadata, chapters (every "
                  "collected marker is a chapter: --options base-markers keeps the document's own), svg, or the editorial interchange forms otio (OpenTimelineIO JSON), edl (CMX 3600) and fcpxml")
      ->check(CLI::IsMember({"table", "json", "csv", "webvtt", "ffmetadata", "chapters", "svg", "otio", "edl", "fcpxml"}));
  cmd->add_option("--rate", o->rate,
                  "Frame rate of the table's timecode column and of the edl (default: the rate of the document's first track)");
  cmd->add_option("--timecode-start", o->timecodeStart, "edl: timecode of the record side's start (default 00:00:00:00)");
  cmd->add_option("-o,--output", o->out, "Write to this file (atomically) instead of standard output");
  cmd->callback([o] { RunCollect(*o); });
}

}  // namespace qelchrono::tool
