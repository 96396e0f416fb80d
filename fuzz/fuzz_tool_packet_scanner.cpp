// Drives the tool's packet scanner (finding the XMP in the bytes of any file)
// with arbitrary bytes. Besides the sanitizers it checks that a packet found
// lies inside the bytes and has the shape promised: an xpacket wrapper from
// "begin" to its "end ...?>", else a whole x:xmpmeta, x:xapmeta or rdf:RDF
// element.
// fuzz-seeds: xmp
// fuzz-dictionaries: xmp
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <qelmedia/MediaFile.h>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool WellShaped(std::string_view packet) {
  if (StartsWith(packet, "<?xpacket begin="))
    return EndsWith(packet, "?>") && packet.find("<?xpacket end=") != std::string_view::npos;
  return (StartsWith(packet, "<x:xmpmeta") && EndsWith(packet, "</x:xmpmeta>")) ||
         (StartsWith(packet, "<x:xapmeta") && EndsWith(packet, "</x:xapmeta>")) ||
         (StartsWith(packet, "<rdf:RDF") && EndsWith(packet, "</rdf:RDF>"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)(qelmedia::DetectFormat(bytes) == qelmedia::MediaFormat::kXmpSidecar);
  const auto packet = qelmedia::ScanForXmpPacket(bytes);
  if (!packet) return 0;
  const bool inside = packet->data() >= bytes.data() && packet->data() + packet->size() <= bytes.data() + bytes.size();
  if (!inside || !WellShaped(*packet)) {
    std::fprintf(stderr, "packet of %zu bytes at offset %td is outside or misshapen\n", packet->size(),
                 packet->data() - bytes.data());
    std::abort();
  }
  return 0;
}
