// ReadAllMarkers over arbitrary XMP, then WriteAllMarkers of what was read
// (into a new object and back into the input) and ReadAllMarkers again.
// Written at one frame per tick, every time is a whole number of frames, so
// the markers read back must equal the ones written (Marker::operator==:
// ID, times, texts and cue point list), as a multiset: writing regroups them
// by type. A write at a rate drawn from the input (zero and negative ones
// included) must give back the same number of markers.
// fuzz-dictionaries: xmp time
// fuzz-seeds: xmp
#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <xmptoolkit/XMP.h>

#include <qelcore/UTF.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using qelchrono::Marker;
using qelchrono::XMPDocOpsTemporal;

namespace {

typedef std::vector<boost::shared_ptr<Marker>> MarkerList;

std::string Describe(const Marker& m) {
  using qelcore::utility::UTF16to8;
  std::string out = UTF16to8(m.GetType()) + "|" + std::to_string(m.GetStartTime().GetTicks()) + "|" +
                    std::to_string(m.GetDuration().GetTicks()) + "|" + m.GetMarkerID() + "|" +
                    UTF16to8(m.GetName()) + "|" + UTF16to8(m.GetComment()) + "|" + UTF16to8(m.GetLocation()) +
                    "|" + UTF16to8(m.GetTarget()) + "|" + UTF16to8(m.GetCuePointType()) + "|" +
                    UTF16to8(m.GetSpeaker()) + "|" + UTF16to8(m.GetProbability());
  for (const auto& cue : m.GetCuePointList()) out += "|" + UTF16to8(cue.GetKey()) + "=" + UTF16to8(cue.GetValue());
  return out;
}

std::vector<std::string> Sorted(const MarkerList& markers) {
  std::vector<std::string> out;
  for (const auto& m : markers) out.push_back(Describe(*m));
  std::sort(out.begin(), out.end());
  return out;
}

void Compare(const MarkerList& written, const MarkerList& read, const char* where) {
  const std::vector<std::string> a = Sorted(written);
  const std::vector<std::string> b = Sorted(read);
  if (a == b) return;
  std::fprintf(stderr, "%s: %zu markers written, %zu read back\n", where, a.size(), b.size());
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string& x = i < a.size() ? a[i] : std::string("(none)");
    const std::string& y = i < b.size() ? b[i] : std::string("(none)");
    if (x != y) std::fprintf(stderr, "  written: %s\n  read:    %s\n", x.c_str(), y.c_str());
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SXMPMeta meta;
  try {
    meta.ParseFromBuffer(reinterpret_cast<const char*>(data), static_cast<XMP_StringLen>(size));
  } catch (const XMP_Error&) {
    return 0;  // rejected input is fine; only crashes and UB are findings
  }
  MarkerList markers;
  try {
    qelchrono::ReadAllMarkers(meta, markers);
  } catch (const XMP_Error&) {
    return 0;
  }

  const std::int64_t tps = XMPDocOpsTemporal::kTicksPerSecond;
  try {
    SXMPMeta fresh;
    qelchrono::WriteAllMarkers(markers, fresh, tps, 1);
    MarkerList back;
    qelchrono::ReadAllMarkers(fresh, back);
    Compare(markers, back, "into a new object");

    qelchrono::WriteAllMarkers(markers, meta, tps, 1);
    MarkerList again;
    qelchrono::ReadAllMarkers(meta, again);
    Compare(markers, again, "back into the input");
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "writing what was read failed: %d %s\n", e.GetID(), e.GetErrMsg());
    std::abort();
  }

  const size_t h = std::hash<std::string>()(std::string(reinterpret_cast<const char*>(data), size));
  const std::int64_t rates[] = {0, -1, 1, 25, 30000, 1001, tps, INT64_MAX};
  try {
    SXMPMeta other;
    qelchrono::WriteAllMarkers(markers, other, rates[h & 7], rates[(h >> 3) & 7]);
    MarkerList back;
    qelchrono::ReadAllMarkers(other, back);
    if (back.size() != markers.size()) {
      std::fprintf(stderr, "rate %lld/%lld: %zu markers written, %zu read back\n", (long long)rates[h & 7],
                   (long long)rates[(h >> 3) & 7], markers.size(), back.size());
      std::abort();
    }
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "writing at a drawn rate failed: %d %s\n", e.GetID(), e.GetErrMsg());
    std::abort();
  }
  return 0;
}
