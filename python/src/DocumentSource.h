#ifndef QELCHRONO_PYTHON_DOCUMENTSOURCE_H
#define QELCHRONO_PYTHON_DOCUMENTSOURCE_H

// Where the XMP of a Python document comes from and goes to. The one place
// the bindings touch files: reading a sidecar, a file with an embedded
// packet, or bytes; writing a sidecar atomically.

#include <string>
#include <string_view>

#include <xmptoolkit/XMP.h>

namespace qelchrono::python {

struct DocumentSource {
  std::string path;        // the file read; empty for bytes
  bool isSidecar = false;  // the whole input is the XMP, so it may be rewritten as it is
  SXMPMeta meta;
};

// A file's XMP. FileError (errno) when it cannot be read, NoPacketError when
// it holds no XMP, XMP_Error when the XMP is malformed.
DocumentSource ReadDocumentFile(const std::string& path);

// The same for bytes held in memory.
DocumentSource ReadDocumentBytes(std::string_view bytes);

// Replaces `path` with the XMP as a sidecar, atomically (OutputError).
void WriteSidecar(const std::string& path, const SXMPMeta& meta);

// The XMP as an xpacket-wrapped RDF/XML sidecar text.
std::string SerializeSidecar(const SXMPMeta& meta);

}  // namespace qelchrono::python

#endif
