// Bulk marker read and write: 100,000 markers in 10 tracks, through
// ReadMarkerInfos / WriteMarkerInfos, on top of an already parsed packet.
// Prints the time per marker (the "per_marker" counter, in seconds) and the
// peak resident memory of the process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../src/xmp/MarkerBulk.h"

namespace {

// The per-marker figures divide by kMarkers, so it has to stay the product of the two counts that
// MakePacket loops over.
constexpr int kTracks = 10;
constexpr int kMarkersPerTrack = 10000;
constexpr int kMarkers = kTracks * kMarkersPerTrack;

// A packet of kTracks tracks of kMarkersPerTrack markers, each with the
// usual fields and one cue point; withForeign adds a private field to every
// marker, so that every read makes an extension.
std::string MakePacket(bool withForeign) {
  std::string p;
  // A marker takes fewer than 700 bytes even with the private field, so the text is built without
  // reallocating.
  p.reserve(size_t{kMarkers} * 700);
  p += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
       "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\""
       " xmlns:priv=\"http://example.com/ns/private/1.0/\"><xmpDM:Tracks><rdf:Bag>\n";
  for (int t = 0; t < kTracks; ++t) {
    p += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Track " + std::to_string(t) +
         "</xmpDM:trackName><xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq>\n";
    for (int m = 0; m < kMarkersPerTrack; ++m) {
      const std::string n = std::to_string(m);
      // At frame rate f25, marker m starts at second m and lasts one second. Adding m to a
      // twelve-digit number keeps the last GUID group at twelve digits: m = 42 gives 100000000042.
      // The GUIDs depend on m alone, so they repeat from track to track.
      p += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>" + std::to_string(m * 25) +
           "</xmpDM:startTime><xmpDM:duration>25</xmpDM:duration><xmpDM:name>Marker " + n +
           "</xmpDM:name><xmpDM:comment>Comment of marker " + n +
           "</xmpDM:comment><xmpDM:type>Comment</xmpDM:type><xmpDM:cuePointParams><rdf:Seq>"
           "<rdf:li rdf:parseType=\"Resource\"><xmpDM:key>marker_guid</xmpDM:key><xmpDM:value>"
           "0f8fad5b-d9cb-469f-a165-" + std::to_string(100000000000 + m) +
           "</xmpDM:value></rdf:li></rdf:Seq></xmpDM:cuePointParams><xmpDM:guid>0f8fad5b-d9cb-469f-a165-" +
           std::to_string(100000000000 + m) + "</xmpDM:guid>";
      // Cycles through the ratings 0 to 4.
      if (withForeign) p += "<priv:rating>" + std::to_string(m % 5) + "</priv:rating>";
      p += "</rdf:li>\n";
    }
    p += "</rdf:Seq></xmpDM:markers></rdf:li>\n";
  }
  p += "</rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
  return p;
}

// XMP array indices start at 1, so track 0 is found at xmpDM:Tracks[1]/xmpDM:markers.
std::string TrackPath(int t) { return "xmpDM:Tracks[" + std::to_string(t + 1) + "]/xmpDM:markers"; }

// Both statics are initialised by the first call, whichever packet it asks for, so that call pays
// for building and parsing both. The toolkit must have been initialised before it. The text is
// released after each parse; only the trees stay.
const SXMPMeta& Packet(bool withForeign) {
  static const SXMPMeta plain = [] {
    const std::string text = MakePacket(false);
    return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
  }();
  static const SXMPMeta foreign = [] {
    const std::string text = MakePacket(true);
    return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
  }();
  return withForeign ? foreign : plain;
}

// The counter takes the markers as handled once per iteration and inverts the rate, which gives
// seconds per marker: a round of 50 ms shows as 5e-7.
void SetPerMarker(benchmark::State& state) {
  state.counters["per_marker"] =
      benchmark::Counter(kMarkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadMarkers(benchmark::State& state) {
  const SXMPMeta& meta = Packet(state.range(0) != 0);
  // The paths are made before the loop so that formatting them is not timed.
  std::vector<std::string> paths;
  for (int t = 0; t < kTracks; ++t) paths.push_back(TrackPath(t));
  for (auto _ : state) {
    // Fresh vectors each round, as a reader of a newly opened document has.
    std::vector<std::vector<qelchrono::DMO_MarkerInfo>> tracks(kTracks);
    for (int t = 0; t < kTracks; ++t) {
      qelchrono::ReadMarkerInfos(meta, kXMP_NS_DM, paths[t].c_str(), &tracks[t]);
    }
    benchmark::DoNotOptimize(tracks.data());
  }
  SetPerMarker(state);
}
BENCHMARK(BM_ReadMarkers)->ArgName("foreign")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WriteMarkers(benchmark::State& state) {
  const SXMPMeta& source = Packet(state.range(0) != 0);
  // Sized up front and never resized, so that each track's records can be read into their own
  // element.
  std::vector<std::vector<qelchrono::DMO_MarkerInfo>> tracks(kTracks);
  std::vector<std::string> paths;
  for (int t = 0; t < kTracks; ++t) {
    paths.push_back(TrackPath(t));
    qelchrono::ReadMarkerInfos(source, kXMP_NS_DM, paths[t].c_str(), &tracks[t]);
  }
  SXMPMeta target;  // the records point into source, which stays unchanged
  // The target is kept between rounds: the first round fills an empty tree, the later ones write
  // to paths that already hold markers.
  for (auto _ : state) {
    for (int t = 0; t < kTracks; ++t) {
      qelchrono::WriteMarkerInfos(&target, kXMP_NS_DM, paths[t].c_str(), tracks[t]);
    }
  }
  SetPerMarker(state);
}
BENCHMARK(BM_WriteMarkers)->ArgName("foreign")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reads VmHWM, the highest resident size so far, which Linux gives in units of 1024 bytes. It does
// not fall when memory is freed. The conversion skips the blanks before the number and stops at
// the unit after it. Returns -1 if the line is not found.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

// The order matters: the toolkit is initialised before the first packet is parsed, and both
// packets are parsed before the baseline is taken, so that their cost is not charged to the
// benchmarks.
int main(int argc, char** argv) {
  SXMPMeta::Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Packet(false);
  Packet(true);
  // This baseline is itself a high-water mark and includes the temporary packet texts. Benchmarks
  // that fit into memory already touched add nothing to the difference.
  const long parsed = PeakResidentKiB();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const long peak = PeakResidentKiB();
  // The difference is turned from KiB into bytes and spread over one set of markers: 10000 KiB
  // more gives 102 bytes per marker.
  std::printf("peak resident memory: %ld KiB (%ld KiB after parsing both packets of %d markers each; "
              "%.0f bytes per marker above that)\n",
              peak, parsed, kMarkers, (peak - parsed) * 1024.0 / kMarkers);
  SXMPMeta::Terminate();
  return 0;
}
