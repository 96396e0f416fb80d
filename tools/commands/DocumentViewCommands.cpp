// qelchrono dump FILE | tree FILE | tracks FILE...: views of a document.

#include <unistd.h>

#include <cstdio>
#include <memory>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "commands/ArchiveRun.h"
#include "commands/ReportOutput.h"
#include "format/Formats.h"
#include <qelchrono/DocumentJson.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {
namespace {

// Checks the stream's error flag as well as the flush: a write that failed earlier leaves the flag
// set even when nothing remains to be flushed.
void CheckStdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

// The library prints the dump straight to standard output, so no return value here tells of a
// failed write; CheckStdout looks for one afterwards.
void RunDump(const std::string& file) {
  MediaDocument input = MediaDocument::Open(file);
  OnFile(input.DisplayName(), [&] {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&input.Meta(), "", 0);
    // The dump shows the caches as they stand: read every list first.
    doc.TrackListIteratorBegin();
    doc.IngredientListIteratorBegin();
    doc.PantryListIteratorBegin();
    std::fflush(stdout);
    doc.debug_Dump();
  });
  CheckStdout();
}

// What a library call prints on standard output, caught in a temporary file.
template <class F>
std::string CapturedOutput(F&& call) {
  // Text still in the buffer would otherwise be flushed into the temporary file after the switch
  // and turn up in the captured result.
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  if (!capture) throw OutputError("cannot create a temporary file for the tree");
  // Keeps the real standard output open under another descriptor while number 1 points at the
  // temporary file. The switch holds for the whole process, so nothing else may print while `call`
  // runs.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(capture), STDOUT_FILENO);
  // Flushes before switching back, so that the last buffered part of the captured text reaches the
  // file and not the terminal or pipe.
  auto restore = [&] {
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  };
  try {
    call();
  } catch (...) {
    // Standard output must be put back on this path too, or whatever the program prints next would
    // go into the temporary file.
    restore();
    std::fclose(capture);
    throw;
  }
  restore();
  std::string text;
  // The duplicated descriptor shares its file offset with `capture`, so writing has left the
  // position at the end.
  std::rewind(capture);
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) text.append(buffer, got);
  // A file from tmpfile is removed when it is closed.
  std::fclose(capture);
  return text;
}

// The tree for people: the library's dump without its debug frame lines
// (the dump command keeps the debug format as it is).
std::string WithoutDebugFrames(const std::string& dump) {
  std::string out;
  std::size_t pos = 0;
  while (pos < dump.size()) {
    std::size_t end = dump.find('\n', pos);
    // Keeps the newline as part of the line, so lines are copied unchanged and a last line without
    // one gains none.
    end = end == std::string::npos ? dump.size() : end + 1;
    const std::string line = dump.substr(pos, end - pos);
    pos = end;
    const std::size_t first = line.find_first_not_of(' ');
    // Drops lines that begin with "[DEBUG ", 7 characters, after any indentation. The text further
    // inside a line is not looked at.
    if (first != std::string::npos && line.compare(first, 7, "[DEBUG ") == 0) continue;
    // `pos` already points past this line, so only an empty line at the very end goes: "a\n\n"
    // gives "a\n", while empty lines in the middle stay.
    if (line == "\n" && pos >= dump.size()) continue;  // the blank line after the closing frame
    out += line;
  }
  return out;
}

struct TreeOptions {
  std::string file;
  std::string format = "text";
};

void RunTree(const TreeOptions& o) {
  MediaDocument input = MediaDocument::Open(o.file);
  // The JSON form is built as a string and needs no capture.
  if (o.format == "json") return WriteOutputText("-", OnFile(input.DisplayName(), [&] { return TreeJson(input); }));
  // OnFile sits inside the capture: a toolkit error is first given the file's name, then passes
  // through CapturedOutput, which restores standard output before letting it on.
  const std::string dump =
      CapturedOutput([&] { OnFile(input.DisplayName(), [&] { XMPDocOpsTemporal::DumpPantryTree(input.Meta()); }); });
  WriteOutputText("-", WithoutDebugFrames(dump));
}

struct TracksOptions {
  std::vector<std::string> files;
  std::string format = "table";
  unsigned jobs = 0;
};

void RunTracks(const TracksOptions& o) {
  const ArchiveInputs inputs = ExpandInputs(o.files);
  ReportOutput output("-");
  // May run on several threads, so each call opens its own document and adds text only to its own
  // `out`. RunOverFiles brings the results into file order.
  auto work = [&](const std::string& file, TextSink& out) {
    MediaDocument input = MediaDocument::Open(file);
    if (o.format == "json") {
      std::string text;
      // Records name their file only when the run covers several documents; a null pointer leaves
      // the name out.
      OnFile(input.DisplayName(), [&] { AppendTracksJson(text, input, inputs.many ? &input.DisplayName() : nullptr); });
      return out.Append(text);
    }
    // The table is finished before anything is appended, with toolkit errors turned into an
    // InputError for this file.
    std::string text = OnFile(input.DisplayName(), [&] {
      XMPDocOpsTemporal doc;
      doc.OpenXMP(&input.Meta(), "", 0);
      return FormatTracksTable(doc);
    });
    if (inputs.many) out.Append("== " + input.DisplayName() + "\n");
    // Each table is followed by the media's own rate, length and start, which come from the file
    // and not from a track.
    out.Append(text + FormatMediaLine(input.MediaRate(), input.MediaDurationTicks(), MediaStartText(input.Clock())));
  };
  RunOverFiles(inputs, JobCount(o.jobs), work, [&](std::string_view text) { output.Emit(text); });
  output.Finish();
}

// Adds a subcommand whose one argument is a file. The string is shared by the option, which fills
// it during parsing, and the callback, which reads it afterwards; `run` is a plain function
// pointer, so a lambda with captures does not fit.
void AddFileCommand(CLI::App& app, const char* name, const char* description, void (*run)(const std::string&)) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(name, description);
  cmd->add_option("FILE", *file, "XMP sidecar, file with an embedded packet, or -")->required();
  cmd->callback([file, run] { run(*file); });
}

}  // namespace

void AddDocumentViewCommands(CLI::App& app) {
  AddFileCommand(app, "dump", "Print the temporal document's debug dump (tracks, ingredients, pantry).", RunDump);
  // Shared with the callback below, since the options are filled only after this function returns;
  // `tracks` is handled the same way.
  auto tree = std::make_shared<TreeOptions>();
  CLI::App* treeCmd =
      app.add_subcommand("tree", "Print the pantry tree: the document, its ingredients and their pantry entries.");
  treeCmd->add_option("FILE", tree->file, "XMP sidecar, file with an embedded packet, or -")->required();
  treeCmd->add_option("--format", tree->format, "text (default) or json (one object; the records depth first)")
      ->check(CLI::IsMember({"text", "json"}));
  treeCmd->callback([tree] { RunTree(*tree); });
  auto tracks = std::make_shared<TracksOptions>();
  CLI::App* cmd = app.add_subcommand(
      "tracks", "List the tracks with their frame rates and marker counts, and the media's own rate and length.");
  cmd->add_option("FILE", tracks->files, "XMP sidecars, files with an embedded packet, directories, or -")->required();
  cmd->add_option("--format", tracks->format, "table (default) or json (one object a track, times in ticks)")
      ->check(CLI::IsMember({"table", "json"}));
  cmd->add_option("-j,--jobs", tracks->jobs, "Files read at once (default: the number of cores)");
  cmd->callback([tracks] { RunTracks(*tracks); });
}

// The one place where the commands are put together: a new Add function has to be called here for
// its subcommand to exist.
void AddAllCommands(CLI::App& app) {
  AddCollectCommand(app);
  AddMarkersCommand(app);
  AddIngredientCommand(app);
  AddDocumentViewCommands(app);
  AddIndexCommand(app);
  AddSearchCommand(app);
}

}  // namespace qelchrono::tool
