#include "Formats.h"

namespace qelmedia::detail {

XmpPacketRead ReadRiff(const ByteSource& source) { source.Fail("not supported yet"); }
OutputPlan WriteRiff(const ByteSource& source, std::string_view, const WriteOptions&) { source.Fail("not supported yet"); }

}  // namespace qelmedia::detail
