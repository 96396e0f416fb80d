#ifndef QELCHRONO_TOOLS_APP_COMMANDSUPPORT_H
#define QELCHRONO_TOOLS_APP_COMMANDSUPPORT_H

// What the commands share: turning option texts into values with usage
// errors, guarding library calls so that toolkit errors name the file, and
// choosing where edited XMP may be written.

#include <string>
#include <utility>

#include <xmptoolkit/XMP.h>

#include "app/ToolError.h"
#include "input/XmpInput.h"
#include "timearg/TimeArgument.h"

namespace qelchrono::tool {

// UsageError "OPTION: bad time 'TEXT': reason".
TimeValue ParseTimeOption(const std::string& option, const std::string& text);
TimeRange ParseRangeOption(const std::string& option, const std::string& text);
FrameRate ParseRateOption(const std::string& option, const std::string& text);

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

// The path an editing command writes to: -o OUT, or the input itself with
// --in-place (a sidecar or a media file of a writable format). UsageError
// when neither is given, when OUT is the input without --in-place, when both
// are given, or when OUT's extension names another media format.
std::string ChooseOutputPath(const XmpInput& input, const std::string& out, bool inPlace);

// The XMP as a sidecar: an xpacket-wrapped RDF/XML document.
std::string SerializeSidecar(const SXMPMeta& meta, const std::string& file);

}  // namespace qelchrono::tool

#endif
