#ifndef QELCHRONO_PYTHON_DOCUMENTSOURCE_H
#define QELCHRONO_PYTHON_DOCUMENTSOURCE_H

// Where the XMP of a Python document comes from and goes to: the one place
// the bindings touch files. Media files are read through the media layer by
// their container's rules; edited XMP goes where the tool's editing commands
// put it (tools/output/EditedXmpOutput.h), so Python and the tool agree on
// every output.

#include <string>
#include <string_view>

#include <xmptoolkit/XMP.h>

#include "input/XmpInput.h"

namespace qelchrono::python {

// A file's XMP (input.path is the path; a media file of a known kind
// without XMP gives empty metadata). FileError (errno) when it cannot be
// opened, NoPacketError when it holds no XMP or its container is damaged,
// XMP_Error when the XMP is malformed.
tool::XmpInput ReadDocumentFile(const std::string& path);

// The same for the bytes of a file held in memory (input.path is empty; a
// media file's bytes are kept, to write it back).
tool::XmpInput ReadDocumentBytes(std::string_view bytes);

// Writes `meta` as the XMP of `destination`; empty: back into the file
// read. std::invalid_argument when there is nowhere to write or the
// destination names another kind of media file, WriteError when the write
// fails (every file is then as it was).
void WriteDocument(const tool::XmpInput& source, const SXMPMeta& meta, const std::string& destination);

// The XMP as an xpacket-wrapped RDF/XML sidecar text.
std::string SerializeSidecar(const SXMPMeta& meta);

}  // namespace qelchrono::python

#endif
