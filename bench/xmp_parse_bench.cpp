// Parsing and serializing a packet of 50,000 xmpDM markers with our toolkit,
// beside exempi (xmp_parse / xmp_serialize) on the same bytes, and the peak
// memory per marker of a parsed tree (counted by a global operator new).

#include <benchmark/benchmark.h>
#include <exempi/xmp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <xmptoolkit/XMP.h>

#include "HeapCounter.h"

namespace {

// Both the packet's size and the bytes per marker printed at the start depend on this count.
constexpr int kMarkers = 50000;

// One track whose markers each carry startTime, duration, name, comment,
// guid and a cuePointParams Seq of two key/value structs.
const std::string& Packet() {
  // Built once by our toolkit and then shared, so that both libraries work on identical bytes. The
  // first call is slow and needs an initialised toolkit, so the benchmarks call it ahead of their
  // loops.
  static const std::string packet = [] {
    SXMPMeta meta;
    meta.SetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "trackName", "Markers");
    meta.SetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "frameRate", "f25");
    for (int i = 1; i <= kMarkers; ++i) {
      const std::string item = "xmpDM:Tracks[1]/xmpDM:markers[" + std::to_string(i) + "]";
      // The markers array is created explicitly as an ordered one before the first append, because
      // the append below passes no array options and so relies on the array being there.
      if (i == 1) {
        meta.SetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "markers", nullptr,
                            kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
      }
      meta.AppendArrayItem(kXMP_NS_DM, "xmpDM:Tracks[1]/xmpDM:markers", 0, nullptr, kXMP_PropValueIsStruct);
      meta.SetStructField(kXMP_NS_DM, item.c_str(), kXMP_NS_DM, "startTime", std::to_string(i * 25).c_str());
      meta.SetStructField(kXMP_NS_DM, item.c_str(), kXMP_NS_DM, "duration", "50");
      meta.SetStructField(kXMP_NS_DM, item.c_str(), kXMP_NS_DM, "name", ("Marker " + std::to_string(i)).c_str());
      // The ampersand and angle brackets make the serializer escape text and the parser resolve
      // entities for every marker.
      meta.SetStructField(kXMP_NS_DM, item.c_str(), kXMP_NS_DM, "comment", "A comment & <notes>");
      // The sum always has twelve digits, so each GUID has the usual length: marker 1 ends in
      // 100000000001.
      meta.SetStructField(kXMP_NS_DM, item.c_str(), kXMP_NS_DM, "guid",
                          ("4d5e6f70-0000-4000-8000-" + std::to_string(100000000000 + i)).c_str());
      const std::string params = item + "/xmpDM:cuePointParams";
      for (int k = 1; k <= 2; ++k) {
        // Here the append does pass the array form, so the first of the two creates the Seq. The
        // new item is then addressed by its index k, counted from 1.
        meta.AppendArrayItem(kXMP_NS_DM, params.c_str(), kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
        const std::string kv = params + "[" + std::to_string(k) + "]";
        meta.SetStructField(kXMP_NS_DM, kv.c_str(), kXMP_NS_DM, "key", k == 1 ? "marker_guid" : "keywordExtQELv1_x");
        meta.SetStructField(kXMP_NS_DM, kv.c_str(), kXMP_NS_DM, "value", "some value text");
      }
    }
    std::string out;
    meta.SerializeToBuffer(&out);
    return out;
  }();
  return packet;
}

// The tree is destroyed at the end of each round, so the time covers parsing and freeing, as it
// does in Exempi_Parse with its xmp_free.
void Ours_Parse(benchmark::State& state) {
  const std::string& packet = Packet();
  for (auto _ : state) {
    SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    benchmark::DoNotOptimize(meta.GetInternalRef());
  }
  // Total bytes over all rounds, from which the library derives the bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void Ours_Serialize(benchmark::State& state) {
  const std::string& packet = Packet();
  // Parsed once ahead of the loop, so only serializing is timed.
  SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  for (auto _ : state) {
    // A new string each round, so the growth of the output buffer is part of the time.
    std::string out;
    meta.SerializeToBuffer(&out);
    benchmark::DoNotOptimize(out.data());
  }
}

void Exempi_Parse(benchmark::State& state) {
  const std::string& packet = Packet();
  for (auto _ : state) {
    XmpPtr xmp = xmp_new_empty();
    // The error is only recorded here; control goes on to xmp_free, so a failed parse does not
    // leak its object.
    if (!xmp_parse(xmp, packet.data(), packet.size())) state.SkipWithError("exempi cannot parse the packet");
    xmp_free(xmp);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void Exempi_Serialize(benchmark::State& state) {
  const std::string& packet = Packet();
  XmpPtr xmp = xmp_new(packet.data(), packet.size());
  // One string object receives the output of every round. It and the parsed packet are owned here
  // and freed after the loop.
  XmpStringPtr out = xmp_string_new();
  for (auto _ : state) {
    if (!xmp_serialize(xmp, out, 0, 0)) state.SkipWithError("exempi cannot serialize");
  }
  xmp_string_free(out);
  xmp_free(xmp);
}

// Live heap bytes of a parsed tree (operator new of this program and of the
// toolkit library, which share this allocator), per marker; exempi
// allocates through the same operator new, so it is measured the same way.
void PrintMemoryPerMarker() {
  // Fetched before any window opens, so that building the packet is not counted.
  const std::string& packet = Packet();
  {
    // The window is declared before the tree and so outlives it. Both figures are read while the
    // tree is alive: the peak includes what parsing needed for a time, the live bytes are what the
    // tree keeps.
    const bench_heap::HeapWindow heap;
    SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    std::printf("ours:   peak %.0f bytes per marker while parsing, %.0f bytes per marker held (packet %zu bytes)\n",
                double(heap.PeakBytes()) / kMarkers, double(heap.LiveBytes()) / kMarkers, packet.size());
  }
  {
    // The block above has ended, so our tree is gone before exempi is measured in a window of its
    // own.
    const bench_heap::HeapWindow heap;
    XmpPtr xmp = xmp_new(packet.data(), packet.size());
    std::printf("exempi: peak %.0f bytes per marker while parsing, %.0f bytes per marker held\n",
                double(heap.PeakBytes()) / kMarkers, double(heap.LiveBytes()) / kMarkers);
    // Freed only after the printing, since the live bytes must still include the tree.
    xmp_free(xmp);
  }
}

// Registered in pairs, so that the results of the two libraries for the same task appear next to
// each other.
BENCHMARK(Ours_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Exempi_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(Exempi_Serialize)->Unit(benchmark::kMillisecond);

}  // namespace

// Both libraries are started before the first use of the packet and shut down in reverse order
// after the last. The memory figures come before the benchmark options are read, so they are
// printed whatever filter is given.
int main(int argc, char** argv) {
  SXMPMeta::Initialize();
  xmp_init();
  PrintMemoryPerMarker();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xmp_terminate();
  SXMPMeta::Terminate();
  return 0;
}
