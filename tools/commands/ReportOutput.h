#ifndef QELCHRONO_TOOLS_COMMANDS_REPORTOUTPUT_H
#define QELCHRONO_TOOLS_COMMANDS_REPORTOUTPUT_H

// Where a reading command's text goes: standard output as it comes (a long
// archive run shows its first records at once), or a file written
// atomically.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qelchrono::tool {

class ReportOutput {
 public:
  explicit ReportOutput(std::string path) : m_path(std::move(path)) {}

  // Runs `body`, whose Emit calls go to standard output or, for a file, to
  // a temporary file that takes the destination's name once `body` returns
  // (the destination stays as it was when `body` or the write fails; body's
  // own errors pass through unchanged). No Finish() is needed after Run.
  void Run(const std::function<void()>& body);

  // Outside Run, a file's text is kept until Finish(). OutputError when the
  // output cannot be written.
  void Emit(std::string_view text);
  // Writes the file (or checks standard output); OutputError on failure.
  void Finish();

 private:
  std::string m_path;
  std::string m_buffer;
  int m_fd = -1;  // the temporary file, while Run writes into one
};

}  // namespace qelchrono::tool

#endif
