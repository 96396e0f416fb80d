#include "Formats.h"

namespace qelmedia::detail {

XmpPacketRead ReadJpeg(const ByteSource& source) { source.Fail("not supported yet"); }
OutputPlan WriteJpeg(const ByteSource& source, std::string_view, const WriteOptions&) { source.Fail("not supported yet"); }

}  // namespace qelmedia::detail
