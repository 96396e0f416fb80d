#include "Formats.h"

namespace qelmedia::detail {

XmpPacketRead ReadPng(const ByteSource& source) { source.Fail("not supported yet"); }
OutputPlan WritePng(const ByteSource& source, std::string_view, const WriteOptions&) { source.Fail("not supported yet"); }

}  // namespace qelmedia::detail
