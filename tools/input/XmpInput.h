#ifndef QELCHRONO_TOOLS_INPUT_XMPINPUT_H
#define QELCHRONO_TOOLS_INPUT_XMPINPUT_H

// Reading the XMP of an input file: a sidecar, a media file (by its
// container's rules, see qelmedia/MediaFile.h), any other file with an
// embedded packet, or standard input ("-").

#include <cstdint>
#include <string>

#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono::tool {

struct XmpInput {
  std::string path;         // as given; "-" for standard input
  std::string displayName;  // the path, or "<stdin>"
  bool isSidecar = false;   // the whole file is the XMP (so it may be rewritten in place)
  // The container the XMP came from; kUnknown for a packet found by scanning.
  qelmedia::MediaFormat format = qelmedia::MediaFormat::kUnknown;
  // The XMP text of a media file or standard input; empty for a media file
  // without XMP, and for a sidecar (parsed straight from the file's pages).
  std::string packet;
  SXMPMeta meta;            // the parsed metadata
  std::string stdinBytes;   // a media file read from standard input, to write it back

  // A container whose XMP the tool can write back.
  bool IsWritableMedia() const { return qelmedia::CanWrite(format); }
};

// Reads and parses; InputError (exit 2) naming the file and the reason when
// the file cannot be read, is a damaged container, holds no XMP (a file of
// an unknown format) or the XMP is malformed. A known container without XMP
// gives empty metadata.
XmpInput ReadXmpInput(const std::string& path);

// The whole content of a regular file, or of standard input for "-", of at
// most `limit` bytes (InputError; FIFOs and devices are refused at once).
std::string ReadWholeFile(const std::string& path, std::uint64_t limit = std::uint64_t{1} << 30);

// "<stdin>" for "-", else the path.
std::string DisplayName(const std::string& path);

}  // namespace qelchrono::tool

#endif
