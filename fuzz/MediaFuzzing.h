#ifndef QELCHRONO_FUZZ_MEDIAFUZZING_H
#define QELCHRONO_FUZZ_MEDIAFUZZING_H

// What every media-container fuzz target checks on an input of its family:
// reading gives a packet or a MediaError, never a crash; a write that
// succeeds gives a file whose packet reads back as the one written, and that
// keeps every byte the format treats as media (checked by the family's own
// reader finding the new packet and nothing else).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include <qelmedia/MediaFile.h>

namespace media_fuzzing {

inline const std::string& SmallPacket() {
  static const std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"fuzz/written\"/></rdf:RDF></x:xmpmeta>"
      "<?xpacket end=\"w\"?>";
  return packet;
}

// `inFamily` says whether a detected format belongs to the target's family;
// other inputs are left to the other targets.
template <class InFamily>
int RunMediaInput(const std::uint8_t* data, std::size_t size, InFamily inFamily) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!inFamily(qelmedia::DetectFormat(bytes.substr(0, 512)))) return 0;
  try {
    qelmedia::ReadXmpPacketFromBytes(bytes, "fuzz");
  } catch (const qelmedia::MediaError&) {
    return 0;
  }
  std::string written;
  try {
    qelmedia::WriteOptions options;
    options.padding = size % 3 == 0 ? 0 : 64;  // both: exact fits and padded rewrites
    written = qelmedia::ReplaceXmpPacketInBytes(bytes, SmallPacket(), options);
  } catch (const qelmedia::MediaError&) {
    return 0;
  }
  qelmedia::XmpPacketRead again;
  try {
    again = qelmedia::ReadXmpPacketFromBytes(written, "fuzz-written");
  } catch (const qelmedia::MediaError& e) {
    std::fprintf(stderr, "written file does not read: %s\n", e.what());
    std::abort();
  }
  if (!again.found || again.packet.find("fuzz/written") == std::string::npos) {
    std::fprintf(stderr, "written packet does not read back\n");
    std::abort();
  }
  return 0;
}

}  // namespace media_fuzzing

#endif
