#ifndef QELCHRONO_TOOLS_APP_COMMANDSUPPORT_H
#define QELCHRONO_TOOLS_APP_COMMANDSUPPORT_H

// What the commands share: turning option texts into values with usage
// errors, and guarding library calls so that toolkit errors name the file.

#include <string>
#include <utility>

#include <xmptoolkit/XMP.h>

#include "app/ToolError.h"
#include <qelchrono/MediaDocument.h>
#include <qelchrono/TimeText.h>
#include <qelmedia/WriteMethod.h>

namespace qelchrono::tool {

// UsageError "OPTION: bad time 'TEXT': reason".
TimeValue ParseTimeOption(const std::string& option, const std::string& text);
TimeRange ParseRangeOption(const std::string& option, const std::string& text, const TimeTextRates& rates = {});
FrameRate ParseRateOption(const std::string& option, const std::string& text);

// A time or range text as the syntax check before any file is read sees it
// (timecode without "@rate" is read there at a stand-in rate of 1000 fps):
// drop-frame ";" becomes ":", since which labels a drop-frame count holds
// depends on the document's own rate, checked once that is known.
std::string ForSyntaxCheck(const std::string& text);

// Runs a library call on the XMP of `file`; XMP_Error and other library
// exceptions become InputError "FILE: message (XMP_Error id)".
template <class F>
decltype(auto) OnFile(const std::string& file, F&& call) {
  try {
    return std::forward<F>(call)();
  } catch (const XMP_Error& e) {
    throw InputError(file + ": " + e.GetErrMsg() + " (XMP_Error " + std::to_string(e.GetID()) + ")");
  }
}

// A note on standard error when a save was not the atomic one: a file
// rewritten through its own inode (to keep its hard links or owner).
void NoteWrite(const std::string& path, const qelmedia::WriteResult& result);

}  // namespace qelchrono::tool

#endif
