// Collecting a composition of 1,000 ingredient documents carrying 100,000
// markers (and one of twice that size) in one window of the top time line.
//
// The composition, written as XMP text: groups of four pantry documents
// A, B, C, D with 100 markers each. The top holds A and D of every group,
// one group per 10 s; A holds B, B holds C (three deep), and A also holds
// the C of the group before (a shared ingredient). Reported: time, time per
// collected marker and the peak of heap bytes live during the collection
// (counted by a global operator new).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <xmptoolkit/XMP.h>

#include "HeapCounter.h"


namespace {

constexpr int kDocumentsPerGroup = 4;
constexpr int kMarkersPerDocument = 100;
constexpr std::int64_t kTicksPerSecond = 254016000000;
constexpr int kSecondsPerGroup = 10;

std::string Id(int document) { return "xmp.iid:doc" + std::to_string(document); }

void AppendIngredient(std::string* out, int document, int toSecond) {
  *out += "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>" + Id(document) +
          "</stRef:instanceID><stRef:fromPart>time:0d10</stRef:fromPart><stRef:toPart>time:" +
          std::to_string(toSecond) + "d10</stRef:toPart></rdf:li>";
}

// 1,000 x scale documents, 100,000 x scale markers.
std::string CompositionText(int scale) {
  const int groups = 250 * scale;
  const int documents = groups * kDocumentsPerGroup;
  std::string text;
  text.reserve(static_cast<size_t>(documents) * kMarkersPerDocument * 200);
  text +=
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
      " xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">"
      "<xmpMM:InstanceID>xmp.iid:top</xmpMM:InstanceID><xmpMM:Ingredients><rdf:Bag>";
  for (int g = 0; g < groups; ++g) {
    AppendIngredient(&text, g * kDocumentsPerGroup, g * kSecondsPerGroup);
    AppendIngredient(&text, g * kDocumentsPerGroup + 3, g * kSecondsPerGroup);
  }
  text += "</rdf:Bag></xmpMM:Ingredients><xmpMM:Pantry><rdf:Bag>";
  for (int d = 0; d < documents; ++d) {
    text += "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>" + Id(d) +
            "</xmpMM:InstanceID><xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\">"
            "<xmpDM:trackName>Comments</xmpDM:trackName><xmpDM:frameRate>f10</xmpDM:frameRate>"
            "<xmpDM:markers><rdf:Seq>";
    for (int m = 0; m < kMarkersPerDocument; ++m) {
      text += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>" + std::to_string(m) +
              "</xmpDM:startTime><xmpDM:duration>1</xmpDM:duration><xmpDM:name>marker " + std::to_string(m) +
              "</xmpDM:name><xmpDM:comment>a comment on document " + std::to_string(d) +
              "</xmpDM:comment></rdf:li>";
    }
    text += "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>";
    const int role = d % kDocumentsPerGroup;
    if (role == 0 || role == 1) {
      text += "<xmpMM:Ingredients><rdf:Bag>";
      AppendIngredient(&text, d + 1, 0);  // A holds B, B holds C
      if (role == 0 && d >= kDocumentsPerGroup) AppendIngredient(&text, d - 2, 0);  // the C before
      text += "</rdf:Bag></xmpMM:Ingredients>";
    }
    text += "</rdf:li>";
  }
  text += "</rdf:Bag></xmpMM:Pantry></rdf:Description></rdf:RDF></x:xmpmeta>";
  return text;
}

const SXMPMeta& Composition(int scale) {
  static std::map<int, SXMPMeta> cache;
  auto found = cache.find(scale);
  if (found == cache.end()) {
    const std::string text = CompositionText(scale);
    found = cache.emplace(scale, SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()))).first;
  }
  return found->second;
}

void BM_CollectComposition(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const SXMPMeta& xmp = Composition(scale);
  const std::int64_t window = static_cast<std::int64_t>(250 * scale * kSecondsPerGroup) * kTicksPerSecond;
  size_t records = 0;
  size_t markers = 0;
  size_t peakBytes = 0;
  for (auto _ : state) {
    const bench_heap::HeapWindow heap;
    auto collector = std::make_unique<qelchrono::XMPTemporalMetadataCollector>(xmp, 0, window);
    // Counting the result and destroying it are not part of the collection.
    state.PauseTiming();
    peakBytes = static_cast<size_t>(heap.PeakBytes());
    const auto& collection = collector->GetXMPTemporalMetadataInfoCollection();
    records = collection.size();
    markers = 0;
    for (const auto& entry : collection) {
      if (entry.second.GetInfoForm() == qelchrono::XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) ++markers;
    }
    collector.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["markers"] = static_cast<double>(markers);
  state.counters["per_marker"] = benchmark::Counter(static_cast<double>(markers),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.counters["peak_MiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
  state.counters["peak_B_per_marker"] = static_cast<double>(peakBytes) / static_cast<double>(markers);
}

}  // namespace

BENCHMARK(BM_CollectComposition)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
