/*
 * Carries report text to standard output as it is emitted, or into a temporary file that replaces
 * the destination. Run wraps the body that produces the text, and m_fd, set only while that body
 * writes to a file, steers Emit to the descriptor. Outside Run, Emit collects a file's text in
 * m_buffer, which Finish writes out.
 */
#include "commands/ReportOutput.h"

#include <cstdio>
#include <exception>

#include <qelmedia/AtomicFile.h>

#include "app/ToolError.h"
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {

void ReportOutput::Run(const std::function<void()>& body) {
  if (m_path == "-") {
    body();
    Finish();
    return;
  }
  // The text goes straight into the temporary file as it comes, rather than
  // into a string as large as the report first.
  std::exception_ptr bodyError;
  try {
    qelmedia::WriteFileAtomically(m_path, [&](int fd) {
      m_fd = fd;
      try {
        body();
      } catch (...) {
        bodyError = std::current_exception();
        m_fd = -1;
        throw;
      }
      m_fd = -1;
    });
  } catch (const qelmedia::MediaError& e) {
    // A MediaError caught here may have started in the body; rethrowing the saved exception keeps
    // it from being reported as an OutputError.
    if (bodyError) std::rethrow_exception(bodyError);
    throw OutputError(e.what());
  }
}

void ReportOutput::Emit(std::string_view text) {
  if (m_fd >= 0) {
    try {
      qelmedia::WriteAllToDescriptor(m_fd, text, m_path);
    } catch (const qelmedia::MediaError& e) {
      throw OutputError(e.what());
    }
    return;
  }
  if (m_path != "-") {
    m_buffer += text;
    return;
  }
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    throw OutputError("cannot write to standard output");
}

void ReportOutput::Finish() {
  if (m_path != "-") {
    WriteOutputText(m_path, m_buffer);
    return;
  }
  // stdio buffers what Emit writes, so a full disk may first show at this flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

}  // namespace qelchrono::tool
