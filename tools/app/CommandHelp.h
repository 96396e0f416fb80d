#ifndef QELCHRONO_TOOLS_APP_COMMANDHELP_H
#define QELCHRONO_TOOLS_APP_COMMANDHELP_H

// Messages for a command line the program cannot take: each names the
// command it concerns ("markers set: ..."), offers the nearest name for a
// mistyped subcommand or option ("did you mean '--format'?") and points to
// that command's own help ("see qelchrono markers set --help").

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qelchrono::tool {

// "qelchrono markers set".
std::string CommandPath(const CLI::App& command);
// "see qelchrono markers set --help".
std::string SeeHelp(const CLI::App& command);

// The name in `names` nearest to `given` (letters swapped, left out, added or
// changed), when it is near enough to be a slip; ASCII case is ignored.
std::optional<std::string> NearestName(const std::string& given, const std::vector<std::string>& names);

// The short usage of a command that takes subcommands: each with the first
// sentence of its description.
std::string SubcommandUsage(const CLI::App& command);

// True when `token`, where `command` takes a subcommand or a file, is
// neither: not a subcommand, not "-", no file or folder of that name, and
// shaped like a word rather than a path (no "/" and no ".").
bool LooksLikeMistypedSubcommand(const CLI::App& command, const std::string& token);
// "ingredient: unknown subcommand 'lst'; did you mean 'list'? (subcommands: add, list, remove; see qelchrono
// ingredient --help)"; for a command that also takes files (`takesFiles`) "markers: 'add' is neither a file
// nor a subcommand (subcommands: set; ...)".
std::string UnknownSubcommandMessage(const CLI::App& command, const std::string& token, bool takesFiles = false);

// What to say for a parse error of the whole command line `args` (in order).
// `usage` gets the usage to print before it when a subcommand is missing.
std::string ExplainParseError(CLI::App& program, const CLI::ParseError& error, const std::vector<std::string>& args,
                              std::string& usage);

}  // namespace qelchrono::tool

#endif
