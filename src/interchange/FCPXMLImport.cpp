// FCPXML markers in sequence time. An element with an offset places its
// own time in its parent's: local time t lies at offset + (t - start) (start
// 0 when absent); a primary spine adds nothing. Times keep the sequence's
// own count, as OpenTimelineIO reads them: a sequence whose tcStart is one
// hour has its first frame at 3600 s (as an EDL's record timecodes). A
// ref-clip shows its compound clip's sequence (resources/media) in its own
// time. The sequence read is the first project's (or the first one outside
// resources); a .fcpxmld bundle is read through its Info.fcpxml.

#include <qelchrono/InterchangeImport.h>

#include <algorithm>
#include <cstring>

#include "interchange/Composition.h"
#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "interchange/XmlInput.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

// Elements visited, compound clips expanded: a bound on the work a small
// file of nested ref-clips can ask for.
constexpr std::size_t kMaxVisits = 10000000;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

class Reader {
 public:
  explicit Reader(const interchange::XmlInput& input) : m_input(input) {}
  std::vector<InterchangeMarker> markers;

  void Document() {
    const pugi::xml_node root = m_input.Document().child("fcpxml");
    if (!root) interchange::ImportError("line 1", "no fcpxml element");
    m_resources = root.child("resources");
    const pugi::xml_node sequence = FindSequence(root);
    if (!sequence) interchange::ImportError(m_input.Where(root), "no sequence in the fcpxml");
    rate = FormatRate(sequence, interchange::kTickRate);
    Children(sequence, 0, 1);
  }

 private:
  struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
  };

  const interchange::XmlInput& m_input;
  pugi::xml_node m_resources;
  FrameRate rate = interchange::kTickRate;
  std::vector<std::string> m_compoundPath;  // media ids being expanded
  std::size_t m_visits = 0;

  // The project's sequence (the first project's, as OpenTimelineIO reads a
  // library), else the first sequence outside resources; a compound clip's
  // sequence inside resources is never the one read.
  pugi::xml_node FindSequence(const pugi::xml_node& root) const {
    pugi::xml_node firstOutside;
    std::vector<std::pair<pugi::xml_node, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto [node, depth] = stack.back();
      stack.pop_back();
      if (depth > InterchangeImport::kMaxDepth) interchange::ImportError(m_input.Where(node), "nested deeper than 64 levels");
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element || Named(child, "resources")) continue;
        if (Named(child, "sequence")) {
          if (Named(node, "project")) return child;
          if (!firstOutside) firstOutside = child;
          continue;
        }
        children.push_back(child);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return firstOutside;
  }

  FrameRate FormatRate(const pugi::xml_node& sequence, FrameRate fallback) const {
    const std::string formatID = m_input.Attribute(sequence, "format");
    for (pugi::xml_node format : m_resources.children("format"))
      if (formatID == m_input.Attribute(format, "id") && format.attribute("frameDuration")) {
        const Fraction frame = ParseFraction(format, "frameDuration");
        if (frame.numerator > 0 && frame.denominator > 0) return FrameRate{frame.denominator, frame.numerator};
      }
    return fallback;
  }

  // "N/Ds", "Ns" (a leading '-' allowed).
  Fraction ParseFraction(const pugi::xml_node& node, const char* name) const {
    const std::string text = m_input.Attribute(node, name);
    Fraction fraction;
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++pos;
    auto number = [&](std::int64_t* value) {
      const std::size_t first = pos;
      *value = 0;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - first < 18)
        *value = *value * 10 + (text[pos++] - '0');
      return pos > first;
    };
    bool good = number(&fraction.numerator);
    if (good && pos < text.size() && text[pos] == '/') {
      ++pos;
      good = number(&fraction.denominator) && fraction.denominator > 0;
    }
    if (!good || pos + 1 != text.size() || text[pos] != 's')
      interchange::ImportError(m_input.Where(node), std::string("bad time ") + name + "=" + interchange::Quote(text));
    if (negative) fraction.numerator = -fraction.numerator;
    return fraction;
  }

  ticks::Wide Time(const pugi::xml_node& node, const char* name) const {
    if (!node.attribute(name)) return 0;
    const Fraction fraction = ParseFraction(node, name);
    const ticks::Wide scaled = static_cast<ticks::Wide>(fraction.numerator) * interchange::kTicksPerSecond;
    return scaled / fraction.denominator;  // sub-tick parts of a second are dropped
  }

  pugi::xml_node CompoundSequence(const pugi::xml_node& refClip) const {
    const std::string id = m_input.Attribute(refClip, "ref");
    for (pugi::xml_node media : m_resources.children("media"))
      if (m_input.Attribute(media, "id") == id) return media.child("sequence");
    return pugi::xml_node();
  }

  // The children of `node`, whose own time t lies at t + shift on top.
  void Children(const pugi::xml_node& node, ticks::Wide shift, std::size_t depth) {
    if (depth > InterchangeImport::kMaxDepth)
      interchange::ImportError(m_input.Where(node), "nested deeper than 64 levels");
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (++m_visits > kMaxVisits)
        interchange::ImportError(m_input.Where(child), "compound clips expand to more than 10000000 elements");
      const bool chapter = Named(child, "chapter-marker");
      if (chapter || Named(child, "marker")) {
        Marker(child, shift, chapter);
        continue;
      }
      ticks::Wide childShift = shift;
      if (child.attribute("offset")) childShift = shift + Time(child, "offset") - Time(child, "start");
      m_input.CheckedTicks(childShift, child);
      Children(child, childShift, depth + 1);
      if (Named(child, "ref-clip")) {
        const pugi::xml_node sequence = CompoundSequence(child);
        if (!sequence) interchange::ImportError(m_input.Where(child), "ref-clip of no compound clip in resources");
        const std::string id = m_input.Attribute(child, "ref");
        if (std::find(m_compoundPath.begin(), m_compoundPath.end(), id) != m_compoundPath.end())
          interchange::ImportError(m_input.Where(child), "compound clip " + interchange::Quote(id) + " holds itself");
        m_compoundPath.push_back(id);
        Children(sequence, childShift, depth + 1);
        m_compoundPath.pop_back();
      }
    }
  }

  void Marker(const pugi::xml_node& node, ticks::Wide shift, bool chapter) {
    if (!node.attribute("start")) interchange::ImportError(m_input.Where(node), "marker without a start");
    InterchangeMarker marker;
    marker.name = m_input.Attribute(node, "value");
    marker.comment = m_input.Attribute(node, "note");
    marker.start = m_input.CheckedTicks(shift + Time(node, "start"), node);
    marker.duration = m_input.CheckedTicks(Time(node, "duration"), node);
    const std::string completed = m_input.Attribute(node, "completed");
    // The README's table: chapter-markers are chapters, completed to-dos
    // cues, open to-dos chapters (red), plain markers comments.
    marker.type = chapter || completed == "0" ? "Chapter" : completed == "1" ? "Cue" : "Comment";
    marker.rateNumerator = rate.numerator;
    marker.rateDenominator = rate.denominator;
    interchange::AppendMarker(markers, std::move(marker), [&] { return m_input.Where(node); });
  }
};

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadFCPXML(const std::string& text) {
  return interchange::ReadXmlMarkers<Reader>(text);
}

}  // namespace qelchrono
