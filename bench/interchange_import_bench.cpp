// Memory of the interchange readers on large files, against their bound:
// the peak heap of one read (the file's text allocated before, so not
// counted) over the file's size, next to what the returned list itself
// takes (sizeof(InterchangeMarker) per marker, counted before it is built,
// plus its texts). The bound: the peak is at most 4x the file's size plus
// that list. A file with one marker too many is refused before the list is
// built: its peak stays near nothing.
//
// Counters: file_MB, peak_MB, peak_per_file_byte, list_MB (the returned
// list), over_bound_MB (peak - 4x file - list; <= 0 holds the bound),
// markers.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <qelchrono/InterchangeImport.h>

#include "HeapCounter.h"

namespace {

using qelchrono::InterchangeImport;
using qelchrono::InterchangeMarker;

// Each locator sits one frame after the last at 25 frames per second: 90000 frames make an hour,
// 1500 a minute. Locator 91526 becomes 01:01:01:01. The single event spans 99 hours, so the
// locators lie inside it.
std::string Edl(std::size_t locators) {
  std::string text = "TITLE: big\nFCM: NON-DROP FRAME\n\n001  AX V C 00:00:00:00 99:00:00:00 00:00:00:00 99:00:00:00\n";
  char line[64];
  for (std::size_t i = 0; i < locators; ++i) {
    // Wrapping at 8000000 frames, just under 89 hours, keeps the hours at two digits and below the
    // event's end at 99 hours.
    const std::size_t frame = i % 8000000;
    std::snprintf(line, sizeof line, "* LOC: %02zu:%02zu:%02zu:%02zu RED m%zu\n", frame / 90000 % 100,
                  frame / 1500 % 60, frame / 25 % 60, frame % 25, i % 1000);
    text += line;
  }
  return text;
}

// Marker i starts at value i with rate 25, so marker 50 is at two seconds, and its duration is
// zero. The names carry the full index instead of its last three digits, so they differ across the
// whole file.
std::string Otio(std::size_t markers) {
  std::string text = R"({"OTIO_SCHEMA":"Timeline.1","name":"big","tracks":{"OTIO_SCHEMA":"Stack.1","children":[],"markers":[)";
  for (std::size_t i = 0; i < markers; ++i) {
    // The comma goes before each marker but the first, because JSON allows none after the last
    // one.
    if (i) text += ",\n";
    text += R"({"OTIO_SCHEMA":"Marker.2","name":"marker )" + std::to_string(i) +
            R"(","color":"RED","marked_range":{"OTIO_SCHEMA":"TimeRange.1","duration":{"OTIO_SCHEMA":"RationalTime.1","rate":25.0,"value":0.0},"start_time":{"OTIO_SCHEMA":"RationalTime.1","rate":25.0,"value":)" +
            std::to_string(i) + "}}}";
  }
  // Closes, in this order, the markers array, the tracks stack and the timeline opened in the
  // first string.
  return text + "]}}";
}

// One cue per second, each half a second long: cue 3661 runs from 01:01:01.000 to 01:01:01.500.
// The newline that begins each block makes the blank line that WebVTT needs between cues.
std::string Vtt(std::size_t cues) {
  std::string text = "WEBVTT\n";
  char block[96];
  for (std::size_t i = 0; i < cues; ++i) {
    // 360000 seconds are 100 hours, so the hour field never needs a third digit.
    const std::size_t s = i % 360000;
    std::snprintf(block, sizeof block, "\n%02zu:%02zu:%02zu.000 --> %02zu:%02zu:%02zu.500\ncue %zu\n", s / 3600,
                  s / 60 % 60, s % 60, s / 3600, s / 60 % 60, s % 60, i % 1000);
    text += block;
  }
  return text;
}

// Times are written as fractions of a second, marker i at i/25s. The gap lasts 100000 seconds,
// room for 2500000 frames, so a million markers, which end at 40000 seconds, all fall inside the
// element that holds them.
std::string Fcpxml(std::size_t markers) {
  std::string text = "<fcpxml version=\"1.9\"><resources><format id=\"r1\" frameDuration=\"1/25s\"/></resources>"
                     "<library><event><project><sequence format=\"r1\"><spine><gap offset=\"0s\" duration=\"100000s\">\n";
  for (std::size_t i = 0; i < markers; ++i)
    text += "<marker start=\"" + std::to_string(i) + "/25s\" duration=\"1/25s\" value=\"m" + std::to_string(i % 1000) +
            "\"/>\n";
  return text + "</gap></spine></sequence></project></event></library></fcpxml>\n";
}

// The in point is a frame number in the sequence's timebase of 25; the out point of -1 stands for
// a marker that has no out point.
std::string Fcp7(std::size_t markers) {
  std::string text = "<xmeml version=\"5\"><sequence><rate><timebase>25</timebase></rate>\n";
  for (std::size_t i = 0; i < markers; ++i)
    text += "<marker><name>m" + std::to_string(i % 1000) + "</name><in>" + std::to_string(i) + "</in><out>-1</out></marker>\n";
  return text + "</sequence></xmeml>\n";
}

// Estimates the heap held by a returned list. It uses capacities, not sizes, because unused slots
// and characters are allocated too.
std::size_t ListBytes(const std::vector<InterchangeMarker>& markers) {
  std::size_t bytes = markers.capacity() * sizeof(InterchangeMarker);
  for (const auto& m : markers)
    for (const std::string* text : {&m.name, &m.comment, &m.type, &m.markerID})
      if (text->capacity() > 15) bytes += text->capacity() + 1;
  return bytes;
}

void Measure(benchmark::State& state, const std::string& fileName, std::string (*make)(std::size_t)) {
  // The text must be complete before a HeapWindow opens, or its own growth would count towards the
  // peak of the read.
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  long long peak = 0;
  std::size_t list = 0, count = 0;
  // A refused read leaves list and count at zero, so its bound is four times the file size alone.
  bool refused = false;
  for (auto _ : state) {
    // The window has to enclose both the read and the list. The peak is taken after the list has
    // gone out of scope, which does not matter because it is a maximum, but the window itself must
    // still be open.
    bench_heap::HeapWindow window;
    try {
      const std::vector<InterchangeMarker> markers = InterchangeImport::Read(fileName, text);
      list = ListBytes(markers);
      count = markers.size();
    } catch (const XMP_Error&) {
      refused = true;
    }
    peak = window.PeakBytes();
  }
  // The MB counters are in units of 1048576 bytes.
  const double mb = 1024.0 * 1024.0;
  state.counters["file_MB"] = static_cast<double>(text.size()) / mb;
  state.counters["peak_MB"] = static_cast<double>(peak) / mb;
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
  state.counters["list_MB"] = static_cast<double>(list) / mb;
  state.counters["over_bound_MB"] =
      (static_cast<double>(peak) - 4.0 * static_cast<double>(text.size()) - static_cast<double>(list)) / mb;
  state.counters["markers"] = static_cast<double>(count);
  state.counters["refused"] = refused ? 1 : 0;
  // The same comparison as over_bound_MB, put into words: a 50 MB file with a 100 MB list may peak
  // at 300 MB.
  const double bound = 4.0 * static_cast<double>(text.size()) + static_cast<double>(list);
  char label[160];
  std::snprintf(label, sizeof label, "bound: peak <= 4x file + list = %.1f MB: %s", bound / mb,
                static_cast<double>(peak) <= bound ? "held" : "EXCEEDED");
  state.SetLabel(label);
}

// Each benchmark pairs a generator with a file name whose extension fits the format; the text
// itself is handed over in memory.
void EdlLocators(benchmark::State& state) { Measure(state, "x.edl", Edl); }
void OtioMarkers(benchmark::State& state) { Measure(state, "x.otio", Otio); }
void WebVttCues(benchmark::State& state) { Measure(state, "x.vtt", Vtt); }
void FcpxmlMarkers(benchmark::State& state) { Measure(state, "x.fcpxml", Fcpxml); }
void Fcp7Markers(benchmark::State& state) { Measure(state, "x.xml", Fcp7); }

}  // namespace

// The second size is one marker above the first and shows the refusal. One iteration is enough,
// since the figure of interest is a peak and not an average time.
BENCHMARK(EdlLocators)->Arg(1000000)->Arg(1000001)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OtioMarkers)->Arg(1000000)->Arg(1000001)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WebVttCues)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FcpxmlMarkers)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Fcp7Markers)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
