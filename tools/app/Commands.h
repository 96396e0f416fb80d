#ifndef QELCHRONO_TOOLS_APP_COMMANDS_H
#define QELCHRONO_TOOLS_APP_COMMANDS_H

// Each command adds its subcommand, options and action to the program.

#include <CLI/CLI.hpp>

namespace qelchrono::tool {

void AddCollectCommand(CLI::App& app);
void AddMarkersCommand(CLI::App& app);
void AddIngredientCommand(CLI::App& app);
void AddDocumentViewCommands(CLI::App& app);  // dump, tree, tracks
void AddIndexCommand(CLI::App& app);
void AddSearchCommand(CLI::App& app);

// Builds the whole command line of the program.
void AddAllCommands(CLI::App& app);

}  // namespace qelchrono::tool

#endif
