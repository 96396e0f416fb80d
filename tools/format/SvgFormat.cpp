// svg: a picture of the composition. A time axis on top; then, for the top
// document and every contributing document, one lane with its stretch on the
// composed time line as a band, followed by one lane per track holding that
// document's markers: bars for markers with a duration, ticks for points,
// each at its clipped place and labelled with its name. Hovering shows the
// details (the <title> of each element).

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>

#include <qelchrono/SaturatingTicks.h>

#include "format/Formats.h"
#include <qelchrono/XmlText.h>
#include "model/ShownKeywords.h"

namespace qelchrono::tool {
namespace {

using Info = XMPTemporalMetadataInfo;
// A duration equal to this counts as unlimited: the subtitle prints it as "max" and BandText
// leaves out the source range.
constexpr std::int64_t kMax = kTickUnspecified;
constexpr double kTicksPerSecond = static_cast<double>(XMPDocOpsTemporal::kTicksPerSecond);

// Geometry, in pixels.
constexpr double kWidth = 1400, kLabelWidth = 260, kRightMargin = 40;
// The plot runs from x = 260 to x = 1360, 1400 less the label column and the right margin.
constexpr double kPlotLeft = kLabelWidth, kPlotWidth = kWidth - kLabelWidth - kRightMargin;
constexpr double kAxisY = 78, kFirstLaneY = 96;
constexpr double kDocLaneHeight = 34, kTrackLaneHeight = 52;
// Nothing here measures text; Shorten and the label rows in FormatSvg all work from this estimate.
constexpr double kCharWidth = 6.4;  // 11 px sans-serif, on average

// Colours go to documents in group order, and the eleventh document starts again at the first
// colour.
const char* const kPalette[] = {"#4C72B0", "#DD8452", "#55A868", "#C44E52", "#8172B3",
                                "#937860", "#DA8BC3", "#8C8C8C", "#CCB974", "#64B5CD"};

// Name and type together identify a track. The markers are pointers into the Collection, which has
// to outlive the lane.
struct TrackLane {
  std::string name, type;
  std::vector<const Info*> markers;
};

// What is drawn for one document: a band per entry in reports, then a lane per track. The pointers
// refer to the caller's records, so a group is valid only while that Collection is unchanged.
struct DocumentGroup {
  std::string instanceID;
  bool base = false;
  std::vector<const Info*> reports;  // where the document lies (one per use)
  std::vector<TrackLane> tracks;
};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The mask drops the alpha byte, which "#RRGGBB" has no place for: 0xFF4C72B0 gives "#4C72B0".
std::string Hex(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFFu);
  return buf;
}

// Maps composition ticks to x positions linearly. With a window of 0 to 10 s, 2.5 s lands at 260 +
// 0.25 * 1100 = 535.
class TimeScale {
 public:
  // An empty or reversed window gets one tick of width; one starting at
  // INT64_MAX takes its tick before the start.
  TimeScale(std::int64_t t0, std::int64_t t1)
      : m_t0(t0 == INT64_MAX ? t0 - 1 : t0), m_t1(t1 > m_t0 ? t1 : m_t0 + 1) {}
  double X(std::int64_t t) const {
    // Both operands become doubles before the subtraction, since the difference of two far apart
    // 64-bit ticks could overflow as an integer.
    double x = kPlotLeft + (static_cast<double>(t) - static_cast<double>(m_t0)) /
                               (static_cast<double>(m_t1) - static_cast<double>(m_t0)) * kPlotWidth;
    // Times outside the window are held 4 pixels beyond the plot's edges (256 and 1364), so they
    // stay in the picture but show as lying past the end.
    return std::clamp(x, kPlotLeft - 4, kPlotLeft + kPlotWidth + 4);
  }
  std::int64_t Start() const { return m_t0; }
  std::int64_t End() const { return m_t1; }

 private:
  // Keep m_t0 declared before m_t1: members are initialised in declaration order, and the
  // initialiser of m_t1 reads m_t0.
  std::int64_t m_t0, m_t1;
};

// The step decides the form. From one second up it is M:SS, or H:MM:SS from an hour (75 gives
// "1:15", 3725 gives "1:02:05"); below that it is decimal seconds.
std::string AxisLabel(double seconds, double step) {
  char buf[48];
  // The sign is taken off first and printed separately, because the integer division would lose
  // it: -5 has 0 minutes, yet must read "-0:05".
  bool negative = seconds < 0;
  double s = std::fabs(seconds);
  if (step >= 1.0) {
    // Rounding, not truncation, so a floating-point value a hair below a whole second does not
    // print one second low.
    long long whole = std::llround(s);
    if (whole >= 3600)
      std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", negative ? "-" : "", whole / 3600, whole / 60 % 60, whole % 60);
    else
      std::snprintf(buf, sizeof buf, "%s%lld:%02lld", negative ? "-" : "", whole / 60, whole % 60);
  } else {
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.5 prints one, 0.05 two,
    // and anything finer three.
    std::snprintf(buf, sizeof buf, "%s%.*fs", negative ? "-" : "", step >= 0.1 ? 1 : (step >= 0.01 ? 2 : 3), s);
  }
  return buf;
}

// Axis ticks every 1, 2 or 5 times a power of ten seconds, about ten of them.
std::string Axis(const TimeScale& scale, double laneBottom) {
  double span = (static_cast<double>(scale.End()) - static_cast<double>(scale.Start())) / kTicksPerSecond;
  // Start from the power of ten at or below a tenth of the span, then take the first multiple that
  // gives 12 intervals or fewer. For 90 s the base is 1; steps 1, 2 and 5 give 90, 45 and 18
  // intervals, so the step becomes 10. The last multiplier fits by construction, as the base is
  // more than a hundredth of the span.
  double step = std::pow(10.0, std::floor(std::log10(span / 10)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (span / (step * m) <= 12) {
      step *= m;
      break;
    }
  std::string out = "<g class=\"axis\">\n";
  out += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(kAxisY) + "\" x2=\"" + Num(kPlotLeft + kPlotWidth) +
         "\" y2=\"" + Num(kAxisY) + "\" stroke=\"#333\"/>\n";
  // The first multiple of the step at or after the window's start, so labels stay round: a start
  // of 12 s with a step of 5 begins at 15 s.
  double first = std::ceil(static_cast<double>(scale.Start()) / kTicksPerSecond / step) * step;
  // The allowance of one tick keeps a mark that belongs exactly on the window's end when the
  // floating-point product comes out slightly above it.
  for (double s = first; s * kTicksPerSecond <= static_cast<double>(scale.End()) + 1; s += step) {
    // The last tick may lie at 2^63 ticks, beyond what llround can return.
    double x = scale.X(ticks::SaturatingCast(std::round(s * kTicksPerSecond)));
    out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kAxisY) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(laneBottom) +
           "\" stroke=\"#ddd\"/>\n";
    out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kAxisY - 5) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(kAxisY) +
           "\" stroke=\"#333\"/>\n";
    out += "<text x=\"" + Num(x) + "\" y=\"" + Num(kAxisY - 9) + "\" text-anchor=\"middle\" class=\"tick\">" +
           AxisLabel(s, step) + "</text>\n";
  }
  return out + "</g>\n";
}

// Cuts UTF-8 text to the characters estimated to fit, the ellipsis included. 70 pixels hold 10
// characters, so a text of 10 is returned whole and one of 12 becomes 9 characters and the
// ellipsis. Returns "" when the text is too long and fewer than two characters fit. Zero or
// negative widths are allowed.
std::string Shorten(const std::string& text, double pixels) {
  std::size_t maxChars = pixels <= 0 ? 0 : static_cast<std::size_t>(pixels / kCharWidth);
  std::size_t count = 0;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; counting just the others counts
    // characters, and a cut can only fall between two of them.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == maxChars) {
        if (maxChars < 2) return "";
        // Make room for the ellipsis by dropping the last character.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        // The loop above removed the continuation bytes; this removes the character's first byte,
        // so a multi-byte character goes as a whole.
        if (!out.empty()) out.pop_back();
        return out + "…";
      }
      ++count;
    }
    out += text[i];
  }
  return out;
}

// Returns plain text with one detail per line; the caller has to pass it through XmlText before it
// enters the markup.
std::string MarkerTooltip(const Info& info) {
  std::string t = Field(info, Info::kInfoField_Name);
  Span span = ClippedSpan(info);
  t += "\n" + FormatSeconds(span.start) + " s";
  if (span.open) t += " to the end";
  else if (span.end != span.start) t += " – " + FormatSeconds(span.end) + " s";
  // A timecode needs a frame rate, so records that state none show seconds alone.
  if (info.GetStartTimeFrameRateNumerator() > 0)
    t += " (" + FormatTimecode(span.start, FrameRate{info.GetStartTimeFrameRateNumerator(),
                                                      info.GetStartTimeFrameRateDenominator()}) + ")";
  // Details the record does not have get no line, so callers need not test for empty values.
  auto line = [&t](const char* label, const std::string& value) {
    if (!value.empty()) t += std::string("\n") + label + value;
  };
  line("comment: ", Field(info, Info::kInfoField_Comment));
  line("type: ", Field(info, Info::kInfoField_MarkerType));
  line("cue point type: ", Field(info, Info::kInfoField_CuePointType));
  // Keyword cue points are passed over here because the keywords get lines of their own from
  // KeywordsOf.
  for (const auto& cue : info.GetCuePointParamList())
    if (!IsKeywordCuePoint(cue)) line("cue: ", *cue.GetKeyPtr() + " = " + *cue.GetValuePtr());
  for (const auto& kw : KeywordsOf(info)) line("keyword: ", kw.name + (kw.payload.empty() ? "" : " (" + kw.payload + ")"));
  line("speaker: ", Field(info, Info::kInfoField_Speaker));
  line("mapping: ", Field(info, Info::kInfoField_ReportedPartMapping));
  line("id: ", Field(info, Info::kInfoField_MarkerID));
  return t;
}

// Sorts the records into documents and tracks in two passes: report records first, then markers.
// Documents thus follow the order of their reports, and one known only from its markers comes
// after them.
std::vector<DocumentGroup> GroupRecords(const Collection& records, const CollectContext& context) {
  std::vector<DocumentGroup> groups;
  // Holds positions rather than pointers, since groups moves its elements when it grows.
  std::map<std::string, std::size_t> index;
  // Finds or creates a document's group. The reference lasts only until the next call that adds a
  // group, so finish with it before calling again.
  auto group = [&](const std::string& id) -> DocumentGroup& {
    auto it = index.find(id);
    if (it != index.end()) return groups[it->second];
    // Must run before the push_back: the current size is the position the new group is about to
    // take.
    index[id] = groups.size();
    groups.push_back(DocumentGroup{id, id == context.BaseInstanceID(), {}, {}});
    return groups.back();
  };
  // This also leaves one group when there are no records, so the picture has at least one document
  // lane.
  group(context.BaseInstanceID());  // the top document always comes first
  for (const auto& [key, info] : records)
    if (!IsMarkerRecord(info)) group(Field(info, Info::kInfoField_ComponentMetadataInstanceID)).reports.push_back(&info);
  for (const auto& [key, info] : records) {
    if (!IsMarkerRecord(info)) continue;
    DocumentGroup& g = group(Field(info, Info::kInfoField_ReportedContainingInstanceID));
    const std::string& name = Field(info, Info::kInfoField_ReportedTrackName);
    const std::string& type = Field(info, Info::kInfoField_ReportedTrackType);
    // Tracks that share a name but differ in type get separate lanes.
    auto lane = std::find_if(g.tracks.begin(), g.tracks.end(),
                             [&](const TrackLane& l) { return l.name == name && l.type == type; });
    if (lane == g.tracks.end()) {
      g.tracks.push_back(TrackLane{name, type, {}});
      // The push_back may have moved the vector's storage, so the iterator is taken afresh.
      lane = g.tracks.end() - 1;
    }
    lane->markers.push_back(&info);
  }
  return groups;
}

// "2.5" for 2.5 s: seconds with the zeros after the point left off.
std::string CompactSeconds(std::int64_t ticks) {
  std::string s = FormatSeconds(ticks);
  // Without a point the zeros are significant: "100" must not shrink to "1". With one, "10.000"
  // loses its zeros and then the point.
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Joins the parts that apply with " · ", for example "source 2.5–10 s · ◀ reversed"; "" when there
// is nothing to say. Without a report it describes the placement found by instance ID.
std::string BandText(const CollectContext& context, const DocumentGroup& g, const Info* report) {
  std::string text;
  // This band's own record: a document placed twice has a band for each.
  const XMPComposition::Ingredient* placed = report ? context.PlacementOf(*report) : context.Placement(g.instanceID);
  // The end is start plus duration, added with saturation so that a range near the tick limit
  // cannot overflow.
  if (placed && placed->fromRange.duration != kMax)
    text += "source " + CompactSeconds(placed->fromRange.start) + "–" +
            CompactSeconds(ticks::SaturatingAdd(placed->fromRange.start, placed->fromRange.duration)) + " s";
  if (report && Field(*report, Info::kInfoField_ReportedPartMapping) == "linear-reversed")
    text += (text.empty() ? "" : " · ") + std::string("◀ reversed");
  if (placed) {
    // Normal speed goes unmentioned; others show up to three significant digits, so 1.2345 reads
    // "1.23× speed".
    if (placed->placement.Speed() != 1.0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%.3g× speed", placed->placement.Speed());
      text += (text.empty() ? "" : " · ") + std::string(buf);
    }
    if (placed->masked) text += (text.empty() ? "" : " · ") + std::string("markers masked");
  }
  return text;
}

}  // namespace

// Builds the picture top to bottom: records are grouped, the time scale and total height are
// fixed, then header, axis and lanes are appended. y holds the top of the lane being drawn and
// moves down as each is finished.
std::string FormatSvg(const Collection& records, const CollectContext& context) {
  std::vector<DocumentGroup> groups = GroupRecords(records, context);
  // A record whose clipped start lies before the window pulls the scale's start back, so it is
  // drawn at its place instead of being held at the left edge.
  std::int64_t t0 = context.windowStart;
  for (const auto& [key, info] : records) t0 = std::min(t0, ClippedSpan(info).start);
  TimeScale scale(t0, TimelineEnd(records, context.windowStart, context.windowDuration));

  double height = kFirstLaneY;
  // The svg element states its height before any lane is written, so it is summed up front. The
  // amounts must match what is added to y below: one document with two tracks gives 96 + 34 + 2 *
  // 52 = 234.
  for (const auto& g : groups) height += kDocLaneHeight + kTrackLaneHeight * static_cast<double>(g.tracks.size());
  const double lanesBottom = height;
  // Room for the legend line, which sits 24 pixels below the lanes.
  height += 40;

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(height) +
         "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  out += "<style>text{font-size:11px;fill:#222}.title{font-size:16px;font-weight:bold}.sub{fill:#666}"
         ".doc{font-weight:bold;font-size:12px}.id{fill:#888;font-size:9px}.tick{fill:#555;font-size:10px}"
         ".band{fill:#fff;font-size:10px}.mlabel{font-size:10px}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += "<text x=\"16\" y=\"26\" class=\"title\">" +
         XmlText(DocumentLabel(context, context.BaseInstanceID()) + " — composition") + "</text>\n";
  out += "<text x=\"16\" y=\"44\" class=\"sub\">" +
         XmlText(context.sourceName + " · " + std::to_string(records.size()) + " records · window " +
                   FormatSeconds(context.windowStart) + " s + " +
                   (context.windowDuration == kMax ? std::string("max") : FormatSeconds(context.windowDuration) + " s")) +
         "</text>\n";
  // SVG paints in document order, so the axis goes first: the filled document lanes cover its grid
  // lines, while the track lanes have no background and let them show.
  out += Axis(scale, lanesBottom);

  double y = kFirstLaneY;
  std::size_t colorIndex = 0;
  for (const auto& g : groups) {
    const std::string color = kPalette[colorIndex++ % (sizeof kPalette / sizeof kPalette[0])];
    const std::string label = DocumentLabel(context, g.instanceID);
    out += "<g class=\"lane document\" data-instance=\"" + XmlText(g.instanceID) + "\">\n";
    out += "<rect x=\"0\" y=\"" + Num(y) + "\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kDocLaneHeight) +
           "\" fill=\"#f3f5f8\"/>\n";
    // Shorten comes before XmlText, so the cut counts the text's own characters and cannot fall
    // inside an escape.
    out += "<text x=\"12\" y=\"" + Num(y + 15) + "\" class=\"doc\">" + XmlText(Shorten(label, kLabelWidth - 20)) + "</text>\n";
    std::string idLine = g.instanceID;
    // The parent is named just for nested documents; one placed directly in the top document shows
    // its ID alone.
    const XMPComposition::Ingredient* placed = context.Placement(g.instanceID);
    if (placed && placed->parentInstanceID != context.BaseInstanceID())
      idLine = "inside " + DocumentLabel(context, placed->parentInstanceID) + " · " + idLine;
    out += "<text x=\"12\" y=\"" + Num(y + 27) + "\" class=\"id\">" + XmlText(Shorten(idLine, kLabelWidth - 20)) + "</text>\n";
    // A copy, because the group is const and the null entry below stands for a band without a
    // record.
    std::vector<const Info*> reports = g.reports;
    if (reports.empty()) reports.push_back(nullptr);  // a document without a report record: its whole line
    for (const Info* report : reports) {
      Span span = report ? ClippedSpan(*report) : Span{scale.Start(), scale.End(), true};
      // An open span has no end to convert, so it runs 4 pixels past the plot, the same limit
      // TimeScale::X clamps to.
      double x1 = scale.X(span.start), x2 = span.open ? kPlotLeft + kPlotWidth + 4 : scale.X(span.end);
      // Very short uses would vanish at this scale; two pixels keep them visible and give the
      // pointer something to hover over.
      if (x2 - x1 < 2) x2 = x1 + 2;
      out += "<g class=\"band\"><title>" +
             XmlText(label + "\n" + FormatSeconds(span.start) + " s – " +
                       (span.open ? std::string("end") : FormatSeconds(span.end) + " s") +
                       (report ? "\nmapping: " + Field(*report, Info::kInfoField_ReportedPartMapping) : std::string())) +
             "</title>";
      out += "<rect x=\"" + Num(x1) + "\" y=\"" + Num(y + 7) + "\" width=\"" + Num(x2 - x1) + "\" height=\"20\" rx=\"3\" fill=\"" +
             color + "\" fill-opacity=\"0.85\"/>";
      // The label and details go inside the band when they fit; else the
      // details follow the band on its right.
      const std::string details = BandText(context, g, report);
      const std::string full = label + (details.empty() ? "" : " · " + details);
      // Five pixels of padding on both sides. On narrow bands this is negative, which Shorten
      // treats as no room.
      const double inside = x2 - x1 - 10;
      std::string text = Shorten(full, inside);
      std::string after;
      // A band of 100 pixels has room for 14 characters: a label of 9 stays inside and its details
      // move to the right. If not even the label fits, the full text moves out. Without details
      // nothing moves, and the shortened label stays inside.
      if (text != full && !details.empty()) {
        text = Shorten(label, inside);
        // The room from the band's end to the picture's right edge, less the 6-pixel gap before
        // the text and 2 pixels to spare.
        after = Shorten(text.empty() ? full : details, kPlotLeft + kPlotWidth + kRightMargin - x2 - 8);
      }
      if (!text.empty())
        out += "<text x=\"" + Num(x1 + 5) + "\" y=\"" + Num(y + 21) + "\" class=\"band\">" + XmlText(text) + "</text>";
      if (!after.empty())
        out += "<text x=\"" + Num(x2 + 6) + "\" y=\"" + Num(y + 21) + "\" class=\"sub\">" + XmlText(after) + "</text>";
      out += "</g>\n";
    }
    out += "</g>\n";
    y += kDocLaneHeight;

    for (const auto& track : g.tracks) {
      // Name first, then type, then a fixed text; when both exist the label reads "name (type)".
      std::string trackLabel = track.name.empty() ? (track.type.empty() ? "(unnamed track)" : track.type) : track.name;
      if (!track.type.empty() && !track.name.empty()) trackLabel += " (" + track.type + ")";
      out += "<g class=\"lane track\" data-instance=\"" + XmlText(g.instanceID) + "\" data-track=\"" +
             XmlText(track.name) + "\" data-type=\"" + XmlText(track.type) + "\">\n";
      out += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(y + kTrackLaneHeight) + "\" x2=\"" + Num(kPlotLeft + kPlotWidth) +
             "\" y2=\"" + Num(y + kTrackLaneHeight) + "\" stroke=\"#eee\"/>\n";
      out += "<text x=\"28\" y=\"" + Num(y + 20) + "\">" + XmlText(Shorten(trackLabel, kLabelWidth - 40)) + "</text>\n";
      out += "<text x=\"28\" y=\"" + Num(y + 33) + "\" class=\"id\">" + std::to_string(track.markers.size()) +
             (track.markers.size() == 1 ? " marker" : " markers") + "</text>\n";
      // Labels go in two rows below the markers; each takes the first row
      // that is free at its place, cut short before the next marker.
      double rowEnd[2] = {-1e9, -1e9};
      // Counts markers drawn without a label: no row was free, the text was cut to nothing, or
      // there was no name or comment to show.
      std::size_t thinned = 0;
      std::vector<const Info*> ordered = track.markers;
      // Filling the rows and looking ahead for the next marker both need ascending starts. The
      // stable sort keeps collection order among markers that start together.
      std::stable_sort(ordered.begin(), ordered.end(), [](const Info* a, const Info* b) {
        return ClippedSpan(*a).start < ClippedSpan(*b).start;
      });
      std::string everyMarker = trackLabel;
      for (const Info* m : ordered)
        everyMarker += "\n" + FormatSeconds(ClippedSpan(*m).start) + " s  " + Field(*m, Info::kInfoField_Name);
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        const Info& m = *ordered[i];
        Span span = ClippedSpan(m);
        std::string mcolor = color;
        const std::vector<ShownKeyword> keywords = KeywordsOf(m);
        // The first keyword's colour replaces the document's for this marker.
        if (!keywords.empty()) mcolor = Hex(keywords.front().color);
        double x1 = scale.X(span.start);
        // A span that is closed and does not end after it starts is drawn as a point.
        bool bar = span.open || span.end > span.start;
        // The data attributes carry exact ticks, unlike the rounded coordinates. The duration is
        // the record's own value, not end minus start, and the test further down allows for a
        // negative one.
        out += "<g class=\"marker\" data-start=\"" + std::to_string(span.start) + "\" data-duration=\"" +
               std::to_string(m.GetReportedClippedDuration()) + "\"><title>" + XmlText(MarkerTooltip(m)) + "</title>";
        if (bar) {
          double x2 = span.open ? kPlotLeft + kPlotWidth + 4 : scale.X(span.end);
          out += "<rect class=\"marker-bar\" x=\"" + Num(x1) + "\" y=\"" + Num(y + 6) + "\" width=\"" + Num(std::max(2.0, x2 - x1)) +
                 "\" height=\"12\" rx=\"2\" fill=\"" + mcolor + "\" fill-opacity=\"0.75\" stroke=\"" + mcolor + "\"/>";
        } else {
          out += "<line class=\"marker-tick\" x1=\"" + Num(x1) + "\" y1=\"" + Num(y + 4) + "\" x2=\"" + Num(x1) + "\" y2=\"" +
                 Num(y + 22) + "\" stroke=\"" + mcolor + "\" stroke-width=\"2\"/>";
          // A small triangle, 10 pixels wide and 6 high, pointing down onto the tick.
          out += "<path d=\"M" + Num(x1 - 5) + " " + Num(y + 4) + "h10l-5 6z\" fill=\"" + mcolor + "\"/>";
        }
        std::string name = Field(m, Info::kInfoField_Name);
        if (name.empty()) name = Field(m, Info::kInfoField_Comment);
        if (Field(m, Info::kInfoField_ReportedPartMapping) == "linear-reversed" || m.GetReportedClippedDuration() < 0)
          name = "◀ " + name;
        // Counts bytes, so names with multi-byte characters come out too wide. That is harmless
        // here, as it merely caps the room passed to Shorten.
        double textWidth = static_cast<double>(name.size()) * kCharWidth;
        // A label takes a row only where that row is free: where markers are
        // dense, labels are left out (the marker's hover title and the
        // track's list name them all) rather than drawn over one another.
        const int row = x1 >= rowEnd[0] ? 0 : (x1 >= rowEnd[1] ? 1 : -1);
        if (row < 0) {
          // The marker itself is already drawn; just its label is dropped. Its group has to be
          // closed here because the continue skips the closing tag below.
          ++thinned;
          out += "</g>\n";
          continue;
        }
        // Stays this large when no later marker follows, leaving the picture's edge as the limit.
        double room = 1e9;
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
          double nx = scale.X(ClippedSpan(*ordered[j]).start);
          if (nx > x1 + 1) {
            // Markers within a pixel of this one are passed over, as they would leave no room at
            // all. A gap of 60 pixels gives 60 * 2 - 6 = 114, about 17 characters.
            room = std::min(room, (nx - x1) * 2 - 6);  // two rows share the gap
            break;
          }
        }
        const double edgeRoom = kPlotLeft + kPlotWidth + kRightMargin - x1 - 4;
        // Too dense to share: one readable label, the following ones thinned.
        if (room < 48) room = 120;
        // Applied after the minimum of 120, so the edge wins: at x = 1350 there are 46 pixels
        // left, which hold 7 characters.
        room = std::min(room, edgeRoom);
        // The extra pixel keeps rounding in Shorten's division from cutting the last character of
        // a name that fits.
        std::string shown = Shorten(name, std::min(room, textWidth + 1));
        if (!shown.empty()) {
          out += "<text x=\"" + Num(x1 + 1) + "\" y=\"" + Num(y + 32 + 12 * row) + "\" class=\"mlabel\">" + XmlText(shown) + "</text>";
          // The row is taken up to the label's estimated end plus a 6-pixel gap. An empty label
          // does not reach this line and leaves the row free for the next marker.
          rowEnd[row] = x1 + static_cast<double>(shown.size()) * kCharWidth + 6;
        } else {
          ++thinned;
        }
        out += "</g>\n";
      }
      if (thinned > 0) {
        // The note stands in the label column, clear of the marker labels, and its hover text
        // lists the track's markers in time order, labelled or not.
        out += "<text x=\"28\" y=\"" + Num(y + 45) + "\" class=\"id\"><title>" + XmlText(everyMarker) + "</title>" +
               std::to_string(thinned) + " labels left out (hover: all)</text>\n";
      }
      out += "</g>\n";
      y += kTrackLaneHeight;
    }
  }
  // Placed from lanesBottom, computed before drawing, which equals y at this point as long as the
  // lane heights agree.
  out += "<text x=\"16\" y=\"" + Num(lanesBottom + 24) + "\" class=\"sub\">Bands: where each document's used stretch lies on the composed time line. "
         "Bars: markers with a duration; ticks: point markers (clipped to the window). Hover for details.</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace qelchrono::tool
