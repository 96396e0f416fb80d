// Composing a document from many ingredients: N ingredients, each carrying
// a track of 100 markers and a pantry of 5 nested documents (which it also
// lists as its own ingredients), are added and the composition is saved.
// Printed per size: the time, the peak heap in use during one composition,
// and the process's peak resident size. Time should grow linearly with N
// (compare N = 1000 and N = 2000), with and without `nested`.

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/XMPTrack.h>
#include <xmptoolkit/XMP.h>

#include "HeapCounter.h"

namespace {

using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;

constexpr std::int64_t kTicks = XMPDocOpsTemporal::kTicksPerSecond;
constexpr int kMarkersPerIngredient = 100;
constexpr int kNestedPerIngredient = 5;

// A saved document with one track of `markers` markers, one second apart.
SXMPMeta DocumentWithMarkers(int markers) {
  SXMPMeta meta;
  XMPDocOpsTemporal doc;
  doc.OpenXMP(&meta, "video/mp4", 0);
  XMPTrack track("Comments", "Comment", 25, 1);
  for (int i = 0; i < markers; ++i) {
    track.AddMarker(XMPTemporalMetadataInfo(("marker " + std::to_string(i)).c_str(), "comment", i * kTicks,
                                            kTicks / 5, "Comment", "", "", "", {}, "", "", nullptr, nullptr));
  }
  doc.AddTrack("Comments", track);
  doc.PrepareForSave("video/mp4", 0);
  return meta;
}

// The N ingredients, made once: each its own instance ID, 100 markers, and
// 5 nested documents (a few markers each) in its pantry and ingredient list.
const std::vector<SXMPMeta>& Ingredients(int count) {
  static std::vector<SXMPMeta> made;
  static const SXMPMeta withMarkers = DocumentWithMarkers(kMarkersPerIngredient);
  static const SXMPMeta nestedTemplate = DocumentWithMarkers(5);
  while (static_cast<int>(made.size()) < count) {
    const std::string id = "xmp.iid:ingredient-" + std::to_string(made.size());
    SXMPMeta ingredient = withMarkers.Clone();
    ingredient.SetProperty(kXMP_NS_XMP_MM, "InstanceID", id);
    for (int k = 0; k < kNestedPerIngredient; ++k) {
      const std::string nestedID = id + "-nested-" + std::to_string(k);
      SXMPMeta nested = nestedTemplate.Clone();
      nested.SetProperty(kXMP_NS_XMP_MM, "InstanceID", nestedID);
      ingredient.AppendArrayItem(kXMP_NS_XMP_MM, "Pantry", kXMP_PropArrayIsUnordered, nullptr,
                                 kXMP_PropValueIsStruct);
      SXMPUtils::DuplicateSubtree(nested, &ingredient, "*", "*", kXMP_NS_XMP_MM, "Pantry[last()]", 0);
      ingredient.AppendArrayItem(kXMP_NS_XMP_MM, "Ingredients", kXMP_PropArrayIsUnordered, nullptr,
                                 kXMP_PropValueIsStruct);
      ingredient.SetStructField(kXMP_NS_XMP_MM, "Ingredients[last()]", kXMP_NS_XMP_ResourceRef, "instanceID",
                                nestedID);
      ingredient.SetStructField(kXMP_NS_XMP_MM, "Ingredients[last()]", kXMP_NS_XMP_ResourceRef, "fromPart",
                                "time:0d10");
      ingredient.SetStructField(kXMP_NS_XMP_MM, "Ingredients[last()]", kXMP_NS_XMP_ResourceRef, "toPart",
                                "time:" + std::to_string(10 * k) + "d10");
    }
    made.push_back(ingredient);
  }
  return made;
}

void BM_ComposeAndSave(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool nested = state.range(1) != 0;
  const std::vector<SXMPMeta>& ingredients = Ingredients(count);
  long long peakHeap = 0;
  std::size_t pantryItems = 0;
  for (auto _ : state) {
    const bench_heap::HeapWindow heap;
    {
      SXMPMeta composed;
      XMPDocOpsTemporal doc;
      doc.OpenXMP(&composed, "video/mp4", 0);
      for (int i = 0; i < count; ++i) {
        doc.AddIngredientXMPTemporal(ingredients[static_cast<std::size_t>(i)], i * 100 * kTicks, 1, 1, 50 * kTicks,
                                     1, 1, 0, 1, 1, 50 * kTicks, 1, 1, "", "", nullptr, false, nested);
      }
      doc.PrepareForSave("video/mp4", 0);
      pantryItems = static_cast<std::size_t>(composed.CountArrayItems(kXMP_NS_XMP_MM, "Pantry"));
      benchmark::DoNotOptimize(pantryItems);
    }
    peakHeap = std::max(peakHeap, heap.PeakBytes());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["ingredients"] = count;
  state.counters["pantry_items"] = static_cast<double>(pantryItems);
  state.counters["peak_heap_MiB"] = static_cast<double>(peakHeap) / (1024.0 * 1024.0);
  state.counters["max_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["time_per_ingredient"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ComposeAndSave)
    ->ArgNames({"ingredients", "nested"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
