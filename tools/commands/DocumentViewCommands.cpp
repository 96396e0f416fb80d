// qelchrono dump FILE | tree FILE | tracks FILE: views of a document.

#include <cstdio>
#include <memory>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "format/Formats.h"
#include "output/AtomicFile.h"

namespace qelchrono::tool {
namespace {

void CheckStdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

void RunDump(const std::string& file) {
  XmpInput input = ReadXmpInput(file);
  OnFile(input.displayName, [&] {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&input.meta, "", 0);
    // The dump shows the caches as they stand: read every list first.
    doc.TrackListIteratorBegin();
    doc.IngredientListIteratorBegin();
    doc.PantryListIteratorBegin();
    std::fflush(stdout);
    doc.debug_Dump();
  });
  CheckStdout();
}

void RunTree(const std::string& file) {
  XmpInput input = ReadXmpInput(file);
  std::fflush(stdout);
  OnFile(input.displayName, [&] { XMPDocOpsTemporal::DumpPantryTree(input.meta); });
  CheckStdout();
}

void RunTracks(const std::string& file) {
  XmpInput input = ReadXmpInput(file);
  std::string text = OnFile(input.displayName, [&] {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&input.meta, "", 0);
    return FormatTracksTable(doc);
  });
  WriteOutput("-", text);
}

void AddFileCommand(CLI::App& app, const char* name, const char* description, void (*run)(const std::string&)) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(name, description);
  cmd->add_option("FILE", *file, "XMP sidecar, file with an embedded packet, or -")->required();
  cmd->callback([file, run] { run(*file); });
}

}  // namespace

void AddDocumentViewCommands(CLI::App& app) {
  AddFileCommand(app, "dump", "Print the temporal document's debug dump (tracks, ingredients, pantry).", RunDump);
  AddFileCommand(app, "tree", "Print the pantry tree: the document, its ingredients and their pantry entries.", RunTree);
  AddFileCommand(app, "tracks", "List the tracks with their frame rates and marker counts.", RunTracks);
}

void AddAllCommands(CLI::App& app) {
  AddCollectCommand(app);
  AddMarkersCommand(app);
  AddIngredientCommand(app);
  AddDocumentViewCommands(app);
}

}  // namespace qelchrono::tool
