#include "Formats.h"

namespace qelmedia::detail {

XmpPacketRead ReadIsoMedia(const ByteSource& source) { source.Fail("not supported yet"); }
OutputPlan WriteIsoMedia(const ByteSource& source, std::string_view, const WriteOptions&) { source.Fail("not supported yet"); }

}  // namespace qelmedia::detail
