/*
 * Declares the packet entry points with one signature for all readers and one for all writers, so
 * that a caller which knows the container can handle the families alike, except Matroska, which
 * has a reader but no writer here.
 */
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

XmpPacketRead ReadAiff(const ByteSource& source);
OutputPlan WriteAiff(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadWebP(const ByteSource& source);
OutputPlan WriteWebP(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadTiff(const ByteSource& source);
OutputPlan WriteTiff(const ByteSource& source, std::string_view packet, const WriteOptions& options);

// Takes the first XMP extension when there are several. A file without one returns with found
// unset, while one that lacks its trailer is an error.
XmpPacketRead ReadGif(const ByteSource& source);
// Surveys the source itself, so no earlier ReadGif call is needed. Only a single existing
// extension can be refilled at its old size.
OutputPlan WriteGif(const ByteSource& source, std::string_view packet, const WriteOptions& options);

XmpPacketRead ReadMatroska(const ByteSource& source);

}  // namespace qelmedia::detail

#endif
