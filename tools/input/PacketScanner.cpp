/*
 * Answers both questions about a file's bytes by forwarding to the qelmedia layer, which holds the
 * detection rules.
 */
#include "input/PacketScanner.h"

#include <qelmedia/MediaFile.h>

namespace qelchrono::tool {

bool LooksLikeXmpDocument(std::string_view bytes) {
  return qelmedia::DetectFormat(bytes) == qelmedia::MediaFormat::kXmpSidecar;
}

std::optional<std::string_view> FindEmbeddedPacket(std::string_view bytes) {
  return qelmedia::ScanForXmpPacket(bytes);
}

}  // namespace qelchrono::tool
