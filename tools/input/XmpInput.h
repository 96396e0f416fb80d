#ifndef QELCHRONO_TOOLS_INPUT_XMPINPUT_H
#define QELCHRONO_TOOLS_INPUT_XMPINPUT_H

// Reading the XMP of an input file: a sidecar, any file with an embedded
// packet, or standard input ("-").

#include <string>

#include <xmptoolkit/XMP.h>

namespace qelchrono::tool {

struct XmpInput {
  std::string path;         // as given; "-" for standard input
  std::string displayName;  // the path, or "<stdin>"
  bool isSidecar = false;   // the whole file is the XMP (so it may be rewritten in place)
  std::string packet;       // the XMP text
  SXMPMeta meta;            // the parsed metadata
};

// Reads and parses; InputError (exit 2) naming the file and the reason when
// the file cannot be read, holds no XMP or the XMP is malformed.
XmpInput ReadXmpInput(const std::string& path);

// The whole content of a file, or of standard input for "-" (InputError).
std::string ReadWholeFile(const std::string& path);

// "<stdin>" for "-", else the path.
std::string DisplayName(const std::string& path);

}  // namespace qelchrono::tool

#endif
