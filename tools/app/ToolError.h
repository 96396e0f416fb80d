#ifndef QELCHRONO_TOOLS_APP_TOOLERROR_H
#define QELCHRONO_TOOLS_APP_TOOLERROR_H

// The three ways a run of the tool can fail, each with its exit status.
// main() prints the message as one line, prefixed with "qelchrono: ".

#include <stdexcept>
#include <string>

namespace qelchrono::tool {

enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,    // bad command line: unknown option, bad time text, missing -o ...
  kExitInput = 2,    // bad input: unreadable file, no XMP packet, malformed XMP, toolkit error
  kExitOutput = 3,   // an output file could not be written (every existing file is left as it was)
};

class ToolError : public std::runtime_error {
 public:
  ToolError(ExitStatus status, const std::string& message) : std::runtime_error(message), m_status(status) {}
  ExitStatus Status() const noexcept { return m_status; }

 private:
  ExitStatus m_status;
};

struct UsageError : ToolError {
  explicit UsageError(const std::string& message) : ToolError(kExitUsage, message) {}
};
struct InputError : ToolError {
  explicit InputError(const std::string& message) : ToolError(kExitInput, message) {}
};
struct OutputError : ToolError {
  explicit OutputError(const std::string& message) : ToolError(kExitOutput, message) {}
};

}  // namespace qelchrono::tool

#endif
