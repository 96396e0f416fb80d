// Uses the installed package the way an application would: parse, edit,
// serialize, and run the library over the result.
#include <qelchrono/qelchrono.h>

#include <cstdio>
#include <string>
#if __cplusplus >= 202002L
#include <span>
#endif

int main() {
  // The headers and the loaded library are of the same version.
  if (std::string(qelchrono::GetVersionString()) != QELCHRONO_VERSION_STRING) return 1;
  try {
    SXMPMeta xmp;
    xmp.SetProperty(kXMP_NS_XMP_MM, "InstanceID", "xmp.iid:consumer");
    xmp.SetProperty(kXMP_NS_DC, "format", "video/mp4");
    std::string packet;
    xmp.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
    SXMPMeta parsed(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    std::string id;
    if (!parsed.GetProperty(kXMP_NS_XMP_MM, "InstanceID", &id, nullptr) || id != "xmp.iid:consumer") return 1;

    const std::int64_t ticks = qelchrono::XMPDocOpsTemporal::ConvertExternalTimeStringToTicks(
        "30f30000s1001", 1, 1, qelchrono::XMPDocOpsTemporal::kTicksPerSecond);
    if (ticks != 254270016000LL) return 1;
#if __cplusplus >= 202002L
    // A program of a later language level uses its own library beside ours.
    const std::span<const char> bytes(packet.data(), packet.size());
    if (bytes.size() != packet.size()) return 1;
#endif

    qelchrono::XMPTemporalMetadataCollector collector(parsed, 0, INT64_MAX);
    if (collector.GetXMPTemporalMetadataInfoCollection().size() != 1) return 1;  // the base document record
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "XMP error %d: %s\n", e.GetID(), e.GetErrMsg());
    return 1;
  }
  std::puts("consumer ok");
  return 0;
}
