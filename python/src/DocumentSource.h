#ifndef QELCHRONO_PYTHON_DOCUMENTSOURCE_H
#define QELCHRONO_PYTHON_DOCUMENTSOURCE_H

// Where the XMP of a Python document comes from and goes to: the one place
// the bindings touch files. Media files are read and written through the
// media layer (by their container's own rules); sidecars are written
// atomically.

#include <string>
#include <string_view>

#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono::python {

struct DocumentSource {
  std::string path;  // the file read; empty for bytes
  qelmedia::MediaFormat format = qelmedia::MediaFormat::kUnknown;
  SXMPMeta meta;
};

// A file's XMP. FileError (errno) when it cannot be opened, NoPacketError
// when it holds no XMP or its container is damaged, XMP_Error when the XMP
// is malformed.
DocumentSource ReadDocumentFile(const std::string& path);

// The same for the bytes of a file held in memory.
DocumentSource ReadDocumentBytes(std::string_view bytes);

// Writes the XMP of `source` (now `meta`) to `destination`; empty: back
// where it was read. A destination named like a media file gets the XMP
// embedded (a copy of the source's media when the source is a media file of
// that family, else the existing file there); any other gets a sidecar.
// std::invalid_argument when there is nowhere to write, WriteError when the
// write fails (the destination is then as it was).
void WriteDocument(const DocumentSource& source, const SXMPMeta& meta, const std::string& destination);

// The XMP as an xpacket-wrapped RDF/XML sidecar text.
std::string SerializeSidecar(const SXMPMeta& meta);

}  // namespace qelchrono::python

#endif
