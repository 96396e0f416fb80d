#ifndef QELCHRONO_TOOLS_COMMANDS_REPORTOUTPUT_H
#define QELCHRONO_TOOLS_COMMANDS_REPORTOUTPUT_H

// Where a reading command's text goes: standard output as it comes (a long
// archive run shows its first records at once), or a file written
// atomically at the end.

#include <string>

namespace qelchrono::tool {

class ReportOutput {
 public:
  explicit ReportOutput(std::string path) : m_path(std::move(path)) {}
  // OutputError when standard output cannot be written.
  void Emit(const std::string& text);
  // Writes the file (or checks standard output); OutputError on failure.
  void Finish();

 private:
  std::string m_path;
  std::string m_buffer;
};

}  // namespace qelchrono::tool

#endif
