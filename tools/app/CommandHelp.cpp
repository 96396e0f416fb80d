/*
 * Turns a failed CLI11 parse into one message for the user. ExplainParseError is the way in: it
 * finds the deepest command the parser reached, then tries a mistyped subcommand, an unknown
 * option and a missing subcommand, in that order, and falls back to the parser's own text. It
 * relies on the state that parsing leaves in the App tree, so it has to run after the parse.
 * Suggestions for subcommands and options alike come from NearestName, and nothing is kept between
 * calls.
 */
#include "app/CommandHelp.h"

#include <sys/stat.h>

#include <algorithm>

namespace qelchrono::tool {
namespace {

// Folds A to Z by hand, so the result does not depend on the locale and the bytes of UTF-8
// characters pass unchanged.
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Edits from one text to the other, a swap of two neighbours counting one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b. The extra
  // row and column stand for the empty text, from which i or j single edits are needed.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // "lits" against "list" costs 1 this way, where two replacements would cost 2. The guards on
      // i and j keep the indexes minus 2 in range.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::vector<std::string> SubcommandNames(const CLI::App& command) {
  std::vector<std::string> names;
  // The filter that accepts everything is needed because get_subcommands() without one returns
  // just the subcommands seen in the parse.
  for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

std::string Joined(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

// The subcommand the parser went into, and so on down.
CLI::App* Deepest(CLI::App& program) {
  // Goes down one level per round and stops when no child was parsed, so the result is program
  // itself if no subcommand was recognized.
  CLI::App* current = &program;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (CLI::App* sub : current->get_subcommands([](const CLI::App*) { return true; }))
      if (sub->parsed()) {
        current = sub;
        deeper = true;
        break;
      }
  }
  return current;
}

// The command's name, as messages start: "markers set: " ("" for the
// program itself, whose messages start "qelchrono: " anyway).
std::string Prefix(const CLI::App& command) {
  const std::string path = CommandPath(command);
  const std::string program = "qelchrono";
  // The program name is 9 characters, so substr(10) also drops the space: "qelchrono markers set"
  // becomes "markers set: ".
  return path.size() > program.size() ? path.substr(program.size() + 1) + ": " : "";
}

// The options the command line may name at this command: its own and those
// of the commands above it.
bool KnownOption(const CLI::App& command, const std::string& name) {
  for (const CLI::App* app = &command; app; app = app->get_parent())
    if (app->get_option_no_throw(name)) return true;
  // Help is accepted by name even if no command in the chain returns an option for it, so it is
  // not reported as unknown.
  return name == "--help" || name == "-h";
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  // Lists long names only, and only those of this command. CLI11 keeps them without dashes, which
  // are put back to compare with what was typed.
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The first word after the command's own name on the command line, when it
// is not an option.
std::optional<std::string> TokenAfter(const CLI::App& command, const std::vector<std::string>& args) {
  // The program's own name is left out of the path, so args must not contain it either. For the
  // program itself the path is empty and args[0] is the word looked at.
  std::vector<std::string> path;
  for (const CLI::App* app = &command; app && app->get_parent(); app = app->get_parent())
    path.insert(path.begin(), app->get_name());
  std::size_t next = 0, matched = 0;
  // Words that do not match are skipped, so options may stand between the names: for "markers",
  // the line "--quiet markers ad" gives "ad".
  for (; next < args.size() && matched < path.size(); ++next)
    if (args[next] == path[matched]) ++matched;
  if (matched < path.size() || next >= args.size() || args[next].empty() || args[next][0] == '-') return std::nullopt;
  return args[next];
}

}  // namespace

std::string CommandPath(const CLI::App& command) {
  std::string path;
  // Built from the innermost name outwards: " set", " markers set", "qelchrono markers set". The
  // root is the one without a parent and gets the fixed name.
  for (const CLI::App* app = &command; app; app = app->get_parent())
    path = app->get_parent() ? " " + app->get_name() + path : "qelchrono" + path;
  return path;
}

std::string SeeHelp(const CLI::App& command) { return "see " + CommandPath(command) + " --help"; }

std::optional<std::string> NearestName(const std::string& given, const std::vector<std::string>& names) {
  const std::string folded = Lower(given);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(folded, Lower(name));
    // One slip in a short name, two in a longer one; never most of the name.
    const std::size_t allowed = name.size() <= 4 ? 1 : 2;
    // The second test guards short names: "ab" for "ac" is one slip but half the name (1 * 2 >= 2)
    // and is refused, while "sit" for "set" passes (2 < 3).
    if (distance > allowed || distance * 2 >= std::max(name.size(), folded.size())) continue;
    // The strict comparison keeps the earlier name on a tie.
    if (!best || distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  // "ingr" is six edits away from "ingredient" and fails the loop above. At least three letters
  // are asked for, and the first name that fits wins.
  if (!best) {  // a prefix long enough to be meant: "ingr" for "ingredient"
    for (const std::string& name : names)
      if (folded.size() >= 3 && Lower(name).rfind(folded, 0) == 0) return name;
  }
  return best;
}

std::string SubcommandUsage(const CLI::App& command) {
  std::string text = "Usage: " + CommandPath(command) + " " +
                     (command.get_parent() ? "SUBCOMMAND" : "COMMAND") + " ...\n\n" +
                     (command.get_parent() ? "Subcommands:\n" : "Commands:\n");
  std::size_t width = 0;
  const auto subs = command.get_subcommands([](const CLI::App*) { return true; });
  for (const CLI::App* sub : subs) width = std::max(width, sub->get_name().size());
  for (const CLI::App* sub : subs) {
    std::string description = sub->get_description();
    const std::size_t stop = description.find(". ");
    // Keeps the full stop and drops the rest. A description without ". " inside is shown whole.
    if (stop != std::string::npos) description.resize(stop + 1);
    // width is the longest name, so the subtraction cannot wrap below zero. With a width of 10,
    // "add" gets 9 spaces and its description lines up with the others.
    text += "  " + sub->get_name() + std::string(width + 2 - sub->get_name().size(), ' ') + description + "\n";
  }
  return text + "\nFor more: " + CommandPath(command) + " --help" +
         (command.get_parent() ? "" : ", or " + CommandPath(command) + " COMMAND --help") + "\n";
}

bool LooksLikeMistypedSubcommand(const CLI::App& command, const std::string& token) {
  const auto names = SubcommandNames(command);
  if (names.empty() || token.empty() || token == "-") return false;
  if (std::find(names.begin(), names.end(), token) != names.end()) return false;
  // A word such as "clip.mp4" or "media/clip" is taken as a path, so a missing file is not
  // explained as a wrong subcommand.
  if (token.find_first_of("/.") != std::string::npos) return false;
  struct stat st {};
  // Relative names are looked up from the current directory, so the same word can be judged
  // differently elsewhere.
  return ::stat(token.c_str(), &st) != 0;
}

std::string UnknownSubcommandMessage(const CLI::App& command, const std::string& token, bool takesFiles) {
  const auto names = SubcommandNames(command);
  std::string message =
      takesFiles ? Prefix(command) + "'" + token + "' is neither a file nor a subcommand"
                 : Prefix(command) + "unknown " + (command.get_parent() ? "subcommand" : "command") + " '" + token + "'";
  if (auto near = NearestName(token, names)) message += "; did you mean '" + *near + "'?";
  message += std::string(" (") + (command.get_parent() ? "subcommands: " : "commands: ") + Joined(names, ", ") +
             "; " + SeeHelp(command) + ")";
  return message;
}

std::string ExplainParseError(CLI::App& program, const CLI::ParseError& error, const std::vector<std::string>& args,
                              std::string& usage) {
  CLI::App& command = *Deepest(program);
  const bool wantsSubcommand = command.get_require_subcommand_min() > 0;
  if (wantsSubcommand || !SubcommandNames(command).empty()) {
    // Where a subcommand is optional, the word may just as well be a missing file, so it is blamed
    // only when a subcommand is near: "lst" for "list" is, "holiday" is not. Where one is
    // required, any such word is reported.
    if (auto token = TokenAfter(command, args); token && LooksLikeMistypedSubcommand(command, *token) &&
                                                 (wantsSubcommand || NearestName(*token, SubcommandNames(command))))
      return UnknownSubcommandMessage(command, *token, !wantsSubcommand);
  }
  // Options nobody here takes: the nearest one this command has.
  for (const std::string& arg : args) {
    // A digit after the dash marks a negative number such as "-5", which is a value and not an
    // option.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg == "--") continue;
    // "--name=value", "-j4": the option's own name.
    const std::string name = arg[1] == '-' ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
    if (KnownOption(command, name)) continue;
    std::string message = Prefix(command) + "unknown option '" + name + "'";
    // The dashes count towards the length, so "--set" has five characters and is allowed two
    // slips, where the subcommand "set" gets one.
    if (auto near = NearestName(name, OptionNames(command))) message += "; did you mean '" + *near + "'?";
    return message + " (" + SeeHelp(command) + ")";
  }
  // Comes after the checks above because a mistyped word also leaves the subcommand missing, and
  // naming the typo helps more. This is the one path that fills usage; the others leave it as the
  // caller passed it.
  if (wantsSubcommand && dynamic_cast<const CLI::RequiredError*>(&error)) {
    usage = SubcommandUsage(command);
    return Prefix(command) + "a " + (command.get_parent() ? "subcommand" : "command") + " is required (" +
           Joined(SubcommandNames(command), ", ") + "; " + SeeHelp(command) + ")";
  }
  return Prefix(command) + error.what() + " (" + SeeHelp(command) + ")";
}

}  // namespace qelchrono::tool
