// qelchrono: the command-line front of the library. Every failure ends in
// one line on standard error and an exit status: 1 usage, 2 bad input,
// 3 an output that could not be written.

#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <qelchrono/Version.h>
#include <xmptoolkit/XMP.h>

#include "app/CommandHelp.h"
#include "app/Commands.h"
#include "app/ToolError.h"

namespace {

using namespace qelchrono::tool;

const char* const kFooter = R"(
Times: 123t (ticks, 254016000000 a second), 1.5s or 90 (seconds, exact
decimals), 10ms (milliseconds), 01:02:03.5 or 02:03 (HH:MM:SS[.fff] or
MM:SS), 25f25 or 30f30000s1001 (frames at a rate), 00:01:02:03@25 or
00:01:02;03@29.97 (timecode at a rate; ";" is drop-frame), 00:01:02:03
(timecode at the rate of the document's first track), max (no end).
A leading "-" makes a time negative: --start=-2s (or --start -2s).

Input: an XMP sidecar, a media file (MP4/MOV, WAV/AVI, MP3, JPEG, PNG),
any other file with an embedded XMP packet (found by scanning for the
xpacket wrapper; the last complete packet counts), or - for standard
input. collect, markers and tracks also take several files
and directories (searched recursively for sidecars and media files), read
them on -j N threads (default: one per core) and print their records in
file order, json and csv records with a "file" key first; a file that
fails is reported on standard error and the others go on.

Output files are written atomically (a temporary file in the same folder,
flushed, then renamed); the input is never overwritten unless --in-place
is given, and an error leaves every file as it was. Edited XMP of a media
file goes back into it with --in-place, into a media file of the same
format with -o OUT, or into a sidecar with -o OUT.xmp.

Exit status: 0 done, 1 usage error, 2 bad input (unreadable file, no or
malformed XMP, toolkit error; also when any file of several failed), 3 an
output could not be written.)";

// Every subcommand's help ends with this pointer instead of the whole
// common text, which the program's own help (and the man page) holds once.
const char* const kSubcommandFooter = "\nTimes, inputs, outputs and exit status: see qelchrono --help.";

void SetSubcommandFooters(CLI::App& app) {
  for (CLI::App* sub : app.get_subcommands({})) {
    sub->footer(sub->get_footer() + kSubcommandFooter);  // after a command's own notes
    SetSubcommandFooters(*sub);
  }
}

// "--start -2s" would read "-2s" as an option; glue a negative time to its
// option ("--start=-2s") before parsing.
std::vector<std::string> GlueNegativeTimes(int argc, char** argv) {
  static const char* const kTimeOptions[] = {"--start", "--duration", "--to", "--from"};
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool timeOption = false;
    for (const char* option : kTimeOptions) timeOption |= arg == option;
    if (timeOption && i + 1 < argc && argv[i + 1][0] == '-' &&
        (std::isdigit(static_cast<unsigned char>(argv[i + 1][1])) || argv[i + 1][1] == '.')) {
      arg += "=";
      arg += argv[++i];
    }
    args.push_back(arg);
  }
  return args;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int Fail(int status, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "qelchrono: %s\n", OneLine(message).c_str());
  return status;
}

}  // namespace

// The host's part of the toolkit's life cycle: initialised before any
// metadata object exists, terminated after the last one is gone.
struct ToolkitSession {
  ToolkitSession() { SXMPMeta::Initialize(); }
  ~ToolkitSession() { SXMPMeta::Terminate(); }
  ToolkitSession(const ToolkitSession&) = delete;
  ToolkitSession& operator=(const ToolkitSession&) = delete;
};

int main(int argc, char** argv) {
  // A file size limit makes writes fail with EFBIG instead of killing the
  // process, so the temporary file is cleaned up and the error reported.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    ToolkitSession toolkit;
    CLI::App app("qelchrono: markers, ingredients and time lines of media documents' XMP metadata.", "qelchrono");
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qelchrono ") + qelchrono::GetVersionString(),
                         "Print the version of qelchrono and exit");
    AddAllCommands(app);
    SetSubcommandFooters(app);
    app.footer(kFooter);  // after the commands, which would take it as their own

    std::vector<std::string> args = GlueNegativeTimes(argc, argv);
    if (args.empty()) {
      std::fputs(SubcommandUsage(app).c_str(), stderr);
      return Fail(kExitUsage, "a command is required (" + SeeHelp(app) + ")");
    }
    // The first word is always a command ("qelchrono clip.mp4" included).
    if (!args[0].empty() && args[0][0] != '-') {
      bool known = false;
      for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == args[0];
      if (!known) throw UsageError(UnknownSubcommandMessage(app, args[0]));
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
      app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      if (e.get_exit_code() == 0) return app.exit(e);
      std::string usage;
      const std::string message = ExplainParseError(app, e, args, usage);
      std::fflush(stdout);
      std::fputs(usage.c_str(), stderr);
      return Fail(kExitUsage, message);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Fail(kExitOutput, "cannot write to standard output");
    return kExitOk;
  } catch (const ToolError& e) {
    return Fail(e.GetKind(), e.what());
  } catch (const XMP_Error& e) {
    return Fail(kExitInput, std::string(e.GetErrMsg()) + " (XMP_Error " + std::to_string(e.GetID()) + ")");
  } catch (const std::bad_alloc&) {
    return Fail(kExitInput, "out of memory");
  } catch (const std::exception& e) {
    return Fail(kExitInput, e.what());
  } catch (...) {
    return Fail(kExitInput, "unexpected error");
  }
}
