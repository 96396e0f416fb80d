#ifndef QELCHRONO_TOOLS_COMMANDS_ARCHIVERUN_H
#define QELCHRONO_TOOLS_COMMANDS_ARCHIVERUN_H

// Running a reading command over many files: the FILE arguments expanded
// (directories searched recursively), the files read on a pool of threads,
// each file's text printed in file order as soon as it and those before it
// are done. A file that fails is reported on standard error (one line) and
// the run goes on; the failures are counted into the exit status.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "output/TextSink.h"

namespace qelchrono::tool {

struct ArchiveInputs {
  std::vector<std::string> files;
  // True when the output spans files (several arguments or a directory):
  // records then carry the file they come from.
  bool many = false;
};

// Files as given ("-" is standard input, at most once); a directory adds the
// sidecars and media files below it (hidden entries skipped), in name order.
// UsageError for a missing argument or an empty directory tree.
ArchiveInputs ExpandInputs(const std::vector<std::string>& arguments);

// True for the file names a directory search picks up: .xmp sidecars and
// the media formats whose packets the tool reads.
bool IsArchiveFile(const std::string& path);

// Threads for -j: the value given, else the machine's cores (at least 1).
unsigned JobCount(unsigned requested);

// Runs `work` on every file with `jobs` threads and hands each file's text
// to `emit` in file order (on the calling thread). A single file's text goes
// to `emit` in blocks as `work` writes it (TextSink); a file of a many-file
// run is kept whole until the files before it are printed. When a run over
// several files has failures it ends with InputError "N of M files failed";
// a run over a single file lets its error through unchanged. A progress line
// goes to standard error when it is a terminal and the run passes one second.
using FileWork = std::function<void(const std::string& file, TextSink& out)>;
using TextEmit = std::function<void(std::string_view text)>;
void RunOverFiles(const ArchiveInputs& inputs, unsigned jobs, const FileWork& work, const TextEmit& emit);

}  // namespace qelchrono::tool

#endif
