// A minimal program over the library: reads an XMP sidecar, collects every
// marker of the document and of its nested ingredients on the document's own
// time line, and prints them in seconds.
//
//   collect_markers FILE.xmp
#include <qelchrono/qelchrono.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.xmp\n", argv[0]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string packet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 2;
  }
  try {
    SXMPMeta xmp(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    // The whole time line: from 0, unspecified (INT64_MAX) duration.
    qelchrono::XMPTemporalMetadataCollector collector(xmp, 0, INT64_MAX);
    for (const auto& entry : collector.GetXMPTemporalMetadataInfoCollection()) {
      const qelchrono::XMPTemporalMetadataInfo& info = entry.second;
      if (info.GetInfoForm() != qelchrono::XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) continue;
      std::string name, track;
      info.GetMarkerField(&name, qelchrono::XMPTemporalMetadataInfo::kInfoField_Name);
      info.GetMarkerField(&track, qelchrono::XMPTemporalMetadataInfo::kInfoField_ReportedTrackName);
      std::printf("%12.3f s  %10.3f s  %-16s %s\n",
                  qelchrono::XMPDocOpsTemporal::ConvertTicksToSeconds(info.GetReportedClippedStartTime()),
                  qelchrono::XMPDocOpsTemporal::ConvertTicksToSeconds(info.GetReportedClippedDuration()),
                  track.c_str(), name.c_str());
    }
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "%s: %s (XMP error %d)\n", argv[1], e.GetErrMsg(), e.GetID());
    return 2;
  }
  return 0;
}
