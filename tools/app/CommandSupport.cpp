#include "app/CommandSupport.h"

#include "output/AtomicFile.h"
#include "output/EditedXmpOutput.h"

namespace qelchrono::tool {

TimeValue ParseTimeOption(const std::string& option, const std::string& text) {
  try {
    return ParseTimeArgument(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time '" + text + "': " + e.what());
  }
}

TimeRange ParseRangeOption(const std::string& option, const std::string& text) {
  try {
    return ParseTimeRange(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": bad time range '" + text + "': " + e.what());
  }
}

FrameRate ParseRateOption(const std::string& option, const std::string& text) {
  try {
    return ParseFrameRate(text);
  } catch (const TimeSyntaxError& e) {
    throw UsageError(option + ": " + e.what());
  }
}

std::string ChooseOutputPath(const XmpInput& input, const std::string& out, bool inPlace) {
  if (inPlace) {
    if (!out.empty()) throw UsageError("give either -o OUT or --in-place, not both");
    if (input.path == "-") throw UsageError("--in-place needs a file, not standard input");
    if (!input.isSidecar) RefuseReadOnlyMedia(input);
    if (!input.isSidecar && !input.IsWritableMedia())
      throw UsageError(input.displayName +
                       ": --in-place works on XMP sidecars and media files of a known format only; write a "
                       "sidecar with -o OUT.xmp");
    return input.path;
  }
  if (out.empty()) throw UsageError("an output is needed: -o OUT (or --in-place)");
  if (IsSameFile(out, input.path))
    throw UsageError("refusing to write over the input " + input.displayName + " (use --in-place)");
  CheckOutputFormat(input, out);
  return out;
}

std::string SerializeSidecar(const SXMPMeta& meta, const std::string& file) {
  std::string text;
  OnFile(file, [&] { meta.SerializeToBuffer(&text, 0, 0); });
  return text;
}

}  // namespace qelchrono::tool
