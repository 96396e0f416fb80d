#ifndef QELMEDIA_SRC_FORMATS_H
#define QELMEDIA_SRC_FORMATS_H

// One reader and one writer per container family. A reader walks the
// container's structure and returns the file's own packet; a writer returns
// the new file as an OutputPlan.

#include <optional>
#include <string_view>

#include "ByteSource.h"
#include "OutputPlan.h"
#include "qelmedia/MediaFile.h"

namespace qelmedia::detail {

XmpPacketRead ReadIsoMedia(const ByteSource& source);
OutputPlan WriteIsoMedia(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadRiff(const ByteSource& source);
OutputPlan WriteRiff(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadMp3(const ByteSource& source);
OutputPlan WriteMp3(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadJpeg(const ByteSource& source);
OutputPlan WriteJpeg(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadPng(const ByteSource& source);
OutputPlan WritePng(const ByteSource& source, std::string_view packet, const WriteOptions& options);

}  // namespace qelmedia::detail

#endif
