/*
 * Passes output to the media layer's file writer or to standard output, and turns failures of
 * either into OutputError.
 */
#include "output/AtomicFile.h"

#include <cstdio>

#include <qelmedia/AtomicFile.h>

#include "app/ToolError.h"

namespace qelchrono::tool {

void WriteFileAtomically(const std::string& path, std::string_view content) {
  try {
    NoteWriteMethod(path, qelmedia::SaveFile(path, content));
  } catch (const qelmedia::MediaError& e) {
    throw OutputError(e.what());
  }
}

void WriteOutput(const std::string& path, std::string_view content) {
  if (path != "-") return WriteFileAtomically(path, content);
  std::fwrite(content.data(), 1, content.size(), stdout);
  // The flush comes first because a full disk or closed pipe may show only when buffered bytes go
  // out; ferror then catches an earlier failed fwrite, whose result is not tested.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputError("cannot write to standard output");
}

void NoteWriteMethod(const std::string& path, const qelmedia::WriteResult& result) {
  // Other write methods stay silent.
  if (result.method != qelmedia::WriteMethod::kRewrittenInPlace) return;
  std::fprintf(stderr, "qelchrono: note: %s: %s, because %s\n", path.c_str(), qelmedia::WriteMethodName(result.method),
               result.reason.c_str());
}

bool IsSameFile(const std::string& a, const std::string& b) { return qelmedia::IsSameFile(a, b); }

}  // namespace qelchrono::tool
