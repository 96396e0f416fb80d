#include "commands/ReportOutput.h"

#include <cstdio>

#include "app/ToolError.h"
#include "output/AtomicFile.h"

namespace qelchrono::tool {

void ReportOutput::Emit(const std::string& text) {
  if (m_path != "-") {
    m_buffer += text;
    return;
  }
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    throw OutputError("cannot write to standard output");
}

void ReportOutput::Finish() {
  if (m_path != "-") {
    WriteOutput(m_path, m_buffer);
    return;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

}  // namespace qelchrono::tool
