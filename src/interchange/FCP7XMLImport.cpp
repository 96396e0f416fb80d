// FCP 7 XML (xmeml, versions 4 and 5) markers in sequence time, as
// OpenTimelineIO's fcp_xml adapter maps them: the first sequence (at the top
// or in a project's or bin's children); its own markers at their frames;
// each clipitem's (and generatoritem's) markers in the clip's source frames,
// placed through its start on the track and its in point. A clipitem whose
// start is -1 starts at the cut point of the transition before it, its in
// point advanced as far. Times count from the sequence's first frame (its
// timecode is not added), frames at the rate of the nearest element that
// has one (timebase, ntsc: timebase*1000/1001). A marker's out of -1 (or
// none) is a marker without duration. Audio tracks count once per stereo
// pair, as in OpenTimelineIO.

#include <qelchrono/InterchangeImport.h>

#include <cstring>
#include <string_view>

#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "interchange/RationalTicks.h"
#include "interchange/XmlInput.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Ticks of a frame count, unclamped (frames are at most 10^15, rates at
// most 10^9 per second: the product fits easily).
ticks::Wide Ticks(std::int64_t frames, FrameRate rate) {
  const ticks::Wide scaled = static_cast<ticks::Wide>(frames) * rate.denominator * interchange::kTicksPerSecond;
  const ticks::Wide half = rate.numerator / 2;
  return scaled >= 0 ? (scaled + half) / rate.numerator : (scaled - half) / rate.numerator;
}

class Reader {
 public:
  explicit Reader(const interchange::XmlInput& input) : m_input(input) {}
  std::vector<InterchangeMarker> markers;

  void Document() {
    const pugi::xml_node root = m_input.Document().child("xmeml");
    if (!root) interchange::ImportError("line 1", "no xmeml element (not an FCP 7 XML file)");
    const std::string version = m_input.Attribute(root, "version");
    if (!version.empty() && version != "4" && version != "5")
      interchange::ImportError(m_input.Where(root), "xmeml version " + interchange::Quote(version) + " (4 or 5 are read)");
    const pugi::xml_node sequence = FindSequence(root);
    if (!sequence) interchange::ImportError(m_input.Where(root), "no sequence in the xmeml");
    const FrameRate rate = RateOf(sequence, FrameRate{0, 0});
    if (rate.numerator == 0) interchange::ImportError(m_input.Where(sequence), "sequence without a rate");
    for (pugi::xml_node marker : sequence.children("marker")) Marker(marker, 0, rate);
    const pugi::xml_node media = sequence.child("media");
    for (pugi::xml_node kind : media.children()) {
      if (!Named(kind, "video") && !Named(kind, "audio")) continue;
      for (pugi::xml_node track : kind.children("track")) {
        if (Named(kind, "audio")) {
          const std::string index = m_input.Attribute(track, "currentExplodedTrackIndex");
          const std::string count = m_input.Attribute(track, "totalExplodedTrackCount");
          if (!(index.empty() || index == "0" || count.empty() || count == "1")) continue;
        }
        Track(track, RateOf(track, RateOf(kind, rate)));
      }
    }
  }

 private:
  const interchange::XmlInput& m_input;

  pugi::xml_node FindSequence(const pugi::xml_node& root) const {
    if (pugi::xml_node top = root.child("sequence")) return top;
    // .//children/sequence, in document order, without recursion.
    std::vector<std::pair<pugi::xml_node, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto [node, depth] = stack.back();
      stack.pop_back();
      if (depth > InterchangeImport::kMaxDepth)
        interchange::ImportError(m_input.Where(node), "nested deeper than 64 levels");
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element || Named(child, "sequence")) {
          if (Named(child, "sequence") && Named(node, "children")) return child;
          continue;
        }
        children.push_back(child);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return pugi::xml_node();
  }

  // The element's own rate, else `fallback`.
  FrameRate RateOf(const pugi::xml_node& node, FrameRate fallback) const {
    const pugi::xml_node rate = node.child("rate");
    if (!rate || !rate.child("timebase")) return fallback;
    const std::int64_t timebase = Integer(rate.child("timebase"), 1, 1000000);
    if (timebase <= 0) interchange::ImportError(m_input.Where(rate), "timebase must be positive");
    std::string ntsc = m_input.Text(rate.child("ntsc"));
    for (char& c : ntsc) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return ntsc == "TRUE" ? FrameRate{timebase * 1000, 1001} : FrameRate{timebase, 1};
  }

  // An element's text as a whole number in [low, high] (frames: -1 allowed).
  std::int64_t Integer(const pugi::xml_node& node, std::int64_t low, std::int64_t high) const {
    std::string text = m_input.Text(node);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    // A whole number written as a decimal ("12.0") as some writers do.
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.find_first_not_of('0', point + 1) == std::string::npos) text.resize(point);
    std::size_t pos = text.size() > 0 && text[0] == '-' ? 1 : 0;
    std::int64_t value = 0;
    bool good = pos < text.size() && text.size() - pos <= 15;
    for (; good && pos < text.size(); ++pos) {
      if (text[pos] < '0' || text[pos] > '9') good = false;
      else value = value * 10 + (text[pos] - '0');
    }
    if (good && text[0] == '-') value = -value;
    if (!good || value < low || value > high)
      interchange::ImportError(m_input.Where(node), std::string("bad ") + node.name() + " " + interchange::Quote(text));
    return value;
  }

  std::int64_t Frames(const pugi::xml_node& parent, const char* name, bool required) const {
    const pugi::xml_node node = parent.child(name);
    if (!node) {
      if (required) interchange::ImportError(m_input.Where(parent), std::string(parent.name()) + " without " + name);
      return -1;
    }
    return Integer(node, -1, 1000000000000000);
  }

  // The frame a transition cuts at, in its track's frames.
  std::int64_t CutPoint(const pugi::xml_node& transition) const {
    const std::string alignment = m_input.Text(transition.child("alignment"));
    const std::int64_t start = Frames(transition, "start", true), end = Frames(transition, "end", true);
    if (alignment == "end" || alignment == "end-black") return end;
    if (alignment == "start" || alignment == "start-black") return start;
    return (start + end) / 2;
  }

  void Track(const pugi::xml_node& track, FrameRate trackRate) {
    pugi::xml_node previousTransition;
    for (pugi::xml_node item : track.children()) {
      if (Named(item, "transitionitem")) {
        previousTransition = item;
        continue;
      }
      if (!Named(item, "clipitem") && !Named(item, "generatoritem")) continue;
      std::int64_t start = Frames(item, "start", true);
      std::int64_t startOffset = 0;
      if (start == -1) {
        if (!previousTransition)
          interchange::ImportError(m_input.Where(item), "clip start -1 without a transition before it");
        start = CutPoint(previousTransition);
        startOffset = start - Frames(previousTransition, "start", true);
      }
      const FrameRate clipRate = RateOf(item, trackRate);
      const std::int64_t in = item.child("in") ? Frames(item, "in", true) : 0;
      // The clip's frame f lies at start + (f - in) - startOffset: each
      // count at its own rate (the clip's, the track's), in ticks.
      const ticks::Wide place = Ticks(start, trackRate);
      const ticks::Wide sourceIn = Ticks(in, clipRate) + Ticks(startOffset, trackRate);
      for (pugi::xml_node marker : item.children("marker")) Marker(marker, place - sourceIn, clipRate);
      previousTransition = pugi::xml_node();
    }
  }

  void Marker(const pugi::xml_node& node, ticks::Wide shift, FrameRate rate) {
    const std::int64_t in = Frames(node, "in", true);
    const std::int64_t out = Frames(node, "out", false);
    InterchangeMarker marker;
    marker.name = m_input.Text(node.child("name"));
    marker.comment = m_input.Text(node.child("comment"));
    marker.type = "Comment";
    marker.start = m_input.CheckedTicks(shift + Ticks(in, rate), node);
    marker.duration = m_input.CheckedTicks(out > 0 ? Ticks(out - in, rate) : 0, node);
    marker.rateNumerator = rate.numerator;
    marker.rateDenominator = rate.denominator;
    interchange::AppendMarker(markers, std::move(marker), [&] { return m_input.Where(node); });
  }
};

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadFCP7XML(const std::string& text) {
  return interchange::ReadXmlMarkers<Reader>(text);
}

}  // namespace qelchrono
