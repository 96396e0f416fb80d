#ifndef QELCHRONO_TOOLS_INPUT_PACKETSCANNER_H
#define QELCHRONO_TOOLS_INPUT_PACKETSCANNER_H

// Finding the XMP in the bytes of a file, as XMP readers do for formats they
// have no handler for (the media-file layer's rules, see qelmedia/MediaFile.h).

#include <optional>
#include <string_view>

namespace qelchrono::tool {

// True when the bytes are an XMP document by themselves (a sidecar): after an
// optional UTF-8 byte order mark, white space and an "<?xml ...?>"
// declaration, they begin with an xpacket wrapper, x:xmpmeta, x:xapmeta or
// rdf:RDF.
bool LooksLikeXmpDocument(std::string_view bytes);

// The XMP packet embedded in other bytes: the last complete
// "<?xpacket begin=" ... "<?xpacket end=...?>" that is well-formed XMP
// (later packets are the newer ones in files updated by appending); without
// a wrapper, the last x:xmpmeta element, then the last rdf:RDF element, that
// parses. Empty when none.
std::optional<std::string_view> FindEmbeddedPacket(std::string_view bytes);

}  // namespace qelchrono::tool

#endif
