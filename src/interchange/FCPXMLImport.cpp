// FCPXML markers in sequence time. An element with an offset places its
// own time in its parent's: local time t lies at offset + (t - start) (start
// 0 when absent); a primary spine adds nothing; the sequence's tcStart is
// the top time line's 0.

#include <qelchrono/InterchangeImport.h>

#include <algorithm>
#include <cstring>

#include <pugixml.hpp>

#include "interchange/Composition.h"
#include "interchange/ImportError.h"
#include "interchange/ImportedList.h"
#include "time/TickArithmetic.h"

namespace qelchrono {
namespace {

using interchange::FrameRate;

class Reader {
 public:
  explicit Reader(const std::string& text) : m_text(text) {}
  std::vector<InterchangeMarker> markers;
  FrameRate rate = interchange::kTickRate;

  void Document(const pugi::xml_document& document) {
    const pugi::xml_node root = document.child("fcpxml");
    if (!root) interchange::ImportError("line 1", "no fcpxml element");
    const pugi::xml_node sequence = FindSequence(root, 0);
    if (!sequence) interchange::ImportError(Where(root), "no sequence in the fcpxml");
    const std::string formatID = sequence.attribute("format").value();
    for (pugi::xml_node format : root.child("resources").children("format"))
      if (formatID == format.attribute("id").value() && format.attribute("frameDuration")) {
        const Fraction frame = ParseFraction(format, "frameDuration");
        if (frame.numerator > 0 && frame.denominator > 0) rate = FrameRate{frame.denominator, frame.numerator};
      }
    const ticks::Wide tcStart = sequence.attribute("tcStart") ? Time(sequence, "tcStart") : 0;
    Children(sequence, -tcStart, 1);
  }

 private:
  struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
  };

  const std::string& m_text;

  std::string Where(const pugi::xml_node& node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) return "line ?";
    const auto end = m_text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(m_text.size()));
    return interchange::LineWhere(1 + static_cast<std::size_t>(std::count(m_text.begin(), end, '\n')));
  }

  pugi::xml_node FindSequence(const pugi::xml_node& node, std::size_t depth) const {
    if (depth > InterchangeImport::kMaxDepth) interchange::ImportError(Where(node), "nested deeper than 64 levels");
    for (pugi::xml_node child : node.children()) {
      if (std::strcmp(child.name(), "sequence") == 0) return child;
      if (pugi::xml_node found = FindSequence(child, depth + 1)) return found;
    }
    return pugi::xml_node();
  }

  // "N/Ds", "Ns" (a leading '-' allowed).
  Fraction ParseFraction(const pugi::xml_node& node, const char* name) const {
    const std::string text = node.attribute(name).value();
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
      interchange::ImportError(Where(node), std::string("bad time ") + name + "=" + interchange::Quote(text));
    if (negative) fraction.numerator = -fraction.numerator;
    return fraction;
  }

  ticks::Wide Time(const pugi::xml_node& node, const char* name) const {
    if (!node.attribute(name)) return 0;
    const Fraction fraction = ParseFraction(node, name);
    const ticks::Wide scaled = static_cast<ticks::Wide>(fraction.numerator) * interchange::kTicksPerSecond;
    return scaled / fraction.denominator;  // sub-tick parts of a second are dropped
  }

  // Where() counts lines up to the node: only worth it for an error.
  std::int64_t Checked(ticks::Wide value, const pugi::xml_node& node) const {
    if (value > ticks::kInt64Max - 1 || value < -ticks::kInt64Max) interchange::ImportError(Where(node), "time out of range");
    return static_cast<std::int64_t>(value);
  }

  // The children of `node`, whose own time t lies at t + shift on top.
  void Children(const pugi::xml_node& node, ticks::Wide shift, std::size_t depth) {
    if (depth > InterchangeImport::kMaxDepth) interchange::ImportError(Where(node), "nested deeper than 64 levels");
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const char* name = child.name();
      if (std::strcmp(name, "marker") == 0 || std::strcmp(name, "chapter-marker") == 0) {
        Marker(child, shift, std::strcmp(name, "chapter-marker") == 0);
        continue;
      }
      ticks::Wide childShift = shift;
      if (child.attribute("offset")) childShift = shift + Time(child, "offset") - Time(child, "start");
      Checked(childShift, child);
      Children(child, childShift, depth + 1);
    }
  }

  void Marker(const pugi::xml_node& node, ticks::Wide shift, bool chapter) {
    if (!node.attribute("start")) interchange::ImportError(Where(node), "marker without a start");
    InterchangeMarker marker;
    marker.name = node.attribute("value").value();
    marker.comment = node.attribute("note").value();
    marker.start = Checked(shift + Time(node, "start"), node);
    marker.duration = Checked(Time(node, "duration"), node);
    const std::string completed = node.attribute("completed").value();
    // The README's table: chapter-markers are chapters, completed to-dos
    // cues, open to-dos chapters (red), plain markers comments.
    marker.type = chapter || completed == "0" ? "Chapter" : completed == "1" ? "Cue" : "Comment";
    const FrameRate chosen = interchange::IsWholeFrames(marker.start, rate) &&
                                     interchange::IsWholeFrames(marker.duration, rate)
                                 ? rate
                                 : interchange::kTickRate;
    marker.rateNumerator = chosen.numerator;
    marker.rateDenominator = chosen.denominator;
    interchange::AppendMarker(markers, std::move(marker), [&] { return Where(node); });
  }
};

}  // namespace

std::vector<InterchangeMarker> InterchangeImport::ReadFCPXML(const std::string& text) {
  if (text.size() > kMaxInputBytes) interchange::ImportError("line 1", "file larger than 256 MiB");
  pugi::xml_document document;
  // No DOCTYPE processing: pugixml knows no entity declarations, so a
  // document cannot expand into more than its own text.
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!result) {
    const auto end = text.begin() + std::min<std::ptrdiff_t>(result.offset, static_cast<std::ptrdiff_t>(text.size()));
    interchange::ImportError(interchange::LineWhere(1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'))),
                             std::string("malformed XML: ") + result.description());
  }
  Reader reader(text);
  reader.Document(document);
  return std::move(reader.markers);
}

}  // namespace qelchrono
