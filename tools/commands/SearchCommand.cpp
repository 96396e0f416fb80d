// qelchrono search --db DB [--type T] [--name GLOB] [--file GLOB] [--start T --duration T] [--collected]
//                  [--format table|json|csv|otio] [-o OUT]

#include <memory>
#include <optional>

#include <qelchrono/ArchiveIndex.h>

#include "app/Commands.h"
#include "app/ToolError.h"
#include "commands/ReportOutput.h"
#include "format/TextTable.h"
#include <qelchrono/TimeText.h>

namespace qelchrono::tool {
namespace {

// The filters and times are kept as typed, an empty string standing for an option that was not
// given.
struct SearchOptions {
  std::string db;
  std::string type, name, file, start, duration;
  bool collected = false;
  std::string format = "table";
  std::string out = "-";
};

// Gives nullopt for an omitted option, so the request can tell "no limit given" from a time of
// zero. No document is at hand to lend a frame rate, so the text is parsed on its own.
std::optional<std::int64_t> TimeOption(const char* option, const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    return ParseTimeArgument(text).ticks;
  } catch (const TimeSyntaxError& e) {
    throw UsageError(std::string(option) + ": bad time '" + text + "': " + e.what() +
                     " (an index spans documents of many rates: give timecode with its rate, 00:01:02:03@25)");
  }
}

std::string FormatTable(const std::vector<SearchHit>& hits) {
  TextTable table({"file", "start", "duration", "type", "name"}, {false, true, true, false, false});
  for (const SearchHit& hit : hits)
    table.AddRow({hit.file, FormatSeconds(hit.start), FormatSeconds(hit.duration), hit.type, hit.name});
  return table.Render();
}

// The whole search runs before the output is opened, so a bad option or an index error leaves an
// existing -o file alone. All hits are held in memory; only their text is passed on in pieces.
void RunSearch(const SearchOptions& o) {
  SearchRequest request;
  request.database = o.db;
  // Only filters with text are set. An empty one, as in --name "", is the same as leaving the
  // option out and does not look for unnamed markers.
  if (!o.type.empty()) request.type = o.type;
  if (!o.name.empty()) request.name = o.name;
  if (!o.file.empty()) request.file = o.file;
  request.start = TimeOption("--start", o.start);
  request.duration = TimeOption("--duration", o.duration);
  // INT64_MAX is what "max" parses to; it is refused as a start but accepted as a duration, where
  // it can mean an open end.
  if (request.start && *request.start == INT64_MAX) throw UsageError("--start cannot be \"max\"");
  request.collected = o.collected;
  std::vector<SearchHit> hits;
  try {
    hits = ArchiveIndex::Search(request);
  } catch (const ArchiveIndexError& e) {
    throw InputError(e.what());
  }
  ReportOutput output(o.out);
  output.Run([&] {
    if (o.format == "table") return output.Emit(FormatTable(hits));
    if (o.format == "otio") return output.Emit(ArchiveIndex::OTIOTimeline(hits, "qelchrono search"));
    std::string text;
    if (o.format == "csv") text = ArchiveIndex::CsvHeader(o.collected) + "\n";
    for (const SearchHit& hit : hits) {
      text += o.format == "csv" ? hit.csv : hit.json;
      text += '\n';
      // Hands text on in pieces of about 1 MiB, so a large result is not built up as one string.
      // The test follows a complete record and its newline, so no record is split: with 300-byte
      // records the first piece goes out after the 3484th (3484 * 301 = 1048684, over 1048576).
      if (text.size() > (1 << 20)) {
        output.Emit(text);
        text.clear();
      }
    }
    // Sends what is left below the limit. With no hits this is the bare header for csv and empty
    // text for json.
    output.Emit(text);
  });
}

}  // namespace

// The options live in a shared_ptr copied into the callback, because CLI11 writes to these fields
// while parsing, after this function has returned.
void AddSearchCommand(CLI::App& app) {
  auto o = std::make_shared<SearchOptions>();
  CLI::App* cmd = app.add_subcommand(
      "search",
      "Markers across an archive's index (see 'index'), by file path and then in each file's order, each with "
      "the file it comes from.");
  cmd->add_option("--db", o->db, "The index: a SQLite file or postgresql://...")->required();
  cmd->add_option("--type", o->type, "Only markers of this type (with --collected: the record's markerType)");
  cmd->add_option("--name", o->name, "Only markers whose name matches this glob (* ? [...], case-sensitive)");
  cmd->add_option("--file", o->file, "Only files whose absolute path matches this glob (* also matches /)");
  cmd->add_option("--start", o->start, "Only markers that overlap the window from this time (default 0)");
  cmd->add_option("--duration", o->duration, "Window duration (default: to the end); negative counts backwards");
  cmd->add_flag("--collected", o->collected,
                "The records 'collect' gives (every marker of the nested ingredients on each document's own time "
                "line) instead of the documents' own markers");
  cmd->add_option("--format", o->format,
                  "table (default), json (the records of 'markers' or, with --collected, 'collect', one a line, "
                  "\"file\" first), csv, or otio (a timeline: one clip per file, its hits as markers)")
      ->check(CLI::IsMember({"table", "json", "csv", "otio"}));
  cmd->add_option("-o,--output", o->out, "Write to this file (atomically) instead of standard output");
  cmd->callback([o] { RunSearch(*o); });
}

}  // namespace qelchrono::tool
