// Marker interchange and the document's track list: 100,000 markers in 10
// tracks read and written through ReadAllMarkers / WriteAllMarkers and
// through a document's track list, on top of an already parsed packet.
// Prints the time per marker (the "per_marker" counter, in seconds) and the
// peak resident memory of the process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace {

using qelchrono::Marker;
using qelchrono::XMPDocOpsTemporal;

constexpr int kTracks = 10;
constexpr int kMarkersPerTrack = 10000;
constexpr int kMarkers = kTracks * kMarkersPerTrack;
constexpr std::int64_t kFrame = XMPDocOpsTemporal::kTicksPerSecond / 25;

typedef std::vector<boost::shared_ptr<Marker>> Markers;

// kMarkers markers of kTracks types, interleaved as an editor would list
// them (in time order across all types), each with a name, a comment, a
// duration, its GUID's text as identifier and one cue point.
const Markers& SourceMarkers() {
  static const Markers markers = [] {
    Markers all;
    all.reserve(kMarkers);
    const Marker::UTF16String key = qelcore::utility::UTF8to16("scene");
    for (int m = 0; m < kMarkersPerTrack; ++m) {
      for (int t = 0; t < kTracks; ++t) {
        boost::shared_ptr<Marker> marker = boost::make_shared<Marker>();
        marker->SetType(qelcore::utility::UTF8to16("Type " + std::to_string(t)));
        marker->SetName(qelcore::utility::UTF8to16("Marker " + std::to_string(m)));
        marker->SetComment(qelcore::utility::UTF8to16("Comment of marker " + std::to_string(m)));
        marker->SetStartTime(qelmediatypes::TickTime((m * 25 + t) * kFrame));
        marker->SetDuration(qelmediatypes::TickTime(25 * kFrame));
        marker->SetCuePointList({qelchrono::CustomMarkerParam(key, qelcore::utility::UTF8to16(std::to_string(m)))});
        all.push_back(marker);
      }
    }
    return all;
  }();
  return markers;
}

// The markers above written and parsed again, as a file holding them reads.
const SXMPMeta& Packet() {
  static const SXMPMeta packet = [] {
    SXMPMeta written;
    qelchrono::WriteAllMarkers(SourceMarkers(), written, 25, 1);
    std::string text;
    written.SerializeToBuffer(&text, kXMP_OmitPacketWrapper);
    return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
  }();
  return packet;
}

void SetPerMarker(benchmark::State& state) {
  state.counters["per_marker"] =
      benchmark::Counter(kMarkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadAllMarkers(benchmark::State& state) {
  SXMPMeta meta = Packet();
  for (auto _ : state) {
    Markers markers;
    qelchrono::ReadAllMarkers(meta, markers);
    benchmark::DoNotOptimize(markers.data());
  }
  SetPerMarker(state);
}
BENCHMARK(BM_ReadAllMarkers)->Unit(benchmark::kMillisecond);

void BM_WriteAllMarkers(benchmark::State& state) {
  const Markers& markers = SourceMarkers();
  std::optional<SXMPMeta> target;
  for (auto _ : state) {
    state.PauseTiming();
    target.emplace();  // frees the previous round's tree outside the timing
    state.ResumeTiming();
    qelchrono::WriteAllMarkers(markers, *target, 25, 1);
  }
  SetPerMarker(state);
}
BENCHMARK(BM_WriteAllMarkers)->Unit(benchmark::kMillisecond);

void BM_TrackListRead(benchmark::State& state) {
  SXMPMeta meta = Packet();
  for (auto _ : state) {
    XMPDocOpsTemporal document;
    document.OpenXMP(&meta, "", 0);
    benchmark::DoNotOptimize(&*document.TrackListIteratorBegin());
  }
  SetPerMarker(state);
}
BENCHMARK(BM_TrackListRead)->Unit(benchmark::kMillisecond);

void BM_TrackListWrite(benchmark::State& state) {
  // A document whose cached tracks hold all markers; each save writes them.
  SXMPMeta source = Packet();
  SXMPMeta target;
  XMPDocOpsTemporal document;
  document.OpenXMP(&source, "", 0);
  document.TrackListChanged();
  XMPDocOpsTemporal writer;
  writer.OpenXMP(&target, "", 0);
  for (auto track = document.TrackListIteratorBegin(); track != document.TrackListIteratorEnd(); ++track) {
    writer.AddTrack("", *track);
  }
  for (auto _ : state) {
    writer.PrepareForSave("", 0);
  }
  SetPerMarker(state);
}
BENCHMARK(BM_TrackListWrite)->Unit(benchmark::kMillisecond);

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  SXMPMeta::Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Packet();
  const long prepared = PeakResidentKiB();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const long peak = PeakResidentKiB();
  std::printf("peak resident memory: %ld KiB (%ld KiB after building the %d markers and their parsed packet; "
              "%.0f bytes per marker above that)\n",
              peak, prepared, kMarkers, (peak - prepared) * 1024.0 / kMarkers);
  SXMPMeta::Terminate();
  return 0;
}
