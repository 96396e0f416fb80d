// Parses arbitrary bytes as an XMP packet; whatever parses must serialize
// (with and without formatting), parse again, and give the same tree (paths,
// values and option bits).
// fuzz-dictionaries: xmp
// fuzz-seeds: xmp
#include <xmptoolkit/XMP.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

typedef std::tuple<std::string, std::string, std::string, XMP_OptionBits> Node;

std::vector<Node> Flatten(const SXMPMeta& meta) {
  std::vector<Node> nodes;
  SXMPIterator it(meta);
  std::string ns, path, value;
  XMP_OptionBits options = 0;
  while (it.Next(&ns, &path, &value, &options)) nodes.emplace_back(ns, path, value, options);
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SXMPMeta first;
  try {
    first.ParseFromBuffer(reinterpret_cast<const char*>(data), static_cast<XMP_StringLen>(size));
  } catch (const XMP_Error&) {
    return 0;  // rejected input is fine; only crashes and UB are findings
  }
  // Formatted, then without formatting into the same (reused) string.
  std::string packet;
  const std::vector<Node> original = Flatten(first);
  for (XMP_OptionBits options : {kXMP_OmitPacketWrapper, kXMP_OmitAllFormatting}) {
    first.SerializeToBuffer(&packet, options);
    SXMPMeta second;
    try {
      second.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    } catch (const XMP_Error& e) {
      std::fprintf(stderr, "own output did not parse: %d %s\n%s\n", e.GetID(), e.GetErrMsg(), packet.c_str());
      std::abort();
    }
    if (Flatten(second) != original) {
      std::fprintf(stderr, "round trip changed the tree:\n%s\n", packet.c_str());
      std::abort();
    }
  }
  return 0;
}
