#ifndef QELCHRONO_TOOLS_APP_TOOLERROR_H
#define QELCHRONO_TOOLS_APP_TOOLERROR_H

// The three ways a run of the tool can fail, each with its exit status: the
// library's DocumentError kinds. main() prints the message as one line,
// prefixed with "qelchrono: ".

#include <qelchrono/DocumentError.h>

namespace qelchrono::tool {

enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = DocumentError::kArgument,  // bad command line: unknown option, bad time text, missing -o ...
  kExitInput = DocumentError::kInput,     // bad input: unreadable file, no XMP packet, malformed XMP, toolkit error
  kExitOutput = DocumentError::kOutput,   // an output could not be written (every existing file is left as it was)
};

using ToolError = DocumentError;
using UsageError = ArgumentError;
using qelchrono::InputError;
using qelchrono::OutputError;

}  // namespace qelchrono::tool

#endif
