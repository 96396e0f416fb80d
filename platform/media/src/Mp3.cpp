#include "Formats.h"

namespace qelmedia::detail {

XmpPacketRead ReadMp3(const ByteSource& source) { source.Fail("not supported yet"); }
OutputPlan WriteMp3(const ByteSource& source, std::string_view, const WriteOptions&) { source.Fail("not supported yet"); }

}  // namespace qelmedia::detail
