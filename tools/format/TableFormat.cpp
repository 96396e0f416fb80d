// table: aligned text for people, times as seconds and timecode.

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <qelchrono/IngredientOrder.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/TickRange.h>
#include <qelcore/UTF.h>

#include "format/Formats.h"
#include "format/TextTable.h"
#include "model/ShownKeywords.h"

namespace qelchrono::tool {
namespace {

using Info = XMPTemporalMetadataInfo;
// Durations equal to this value have no end. They are tested for and printed as "open" or "max"
// before any formatting as seconds or adding to a start.
constexpr std::int64_t kMax = XMPDocOpsTemporal::kTimeUnspecified;

// The clipped span decides whether the record is open, so the reported duration is formatted only
// when there is an end.
std::string Duration(const Info& info) {
  Span span = ClippedSpan(info);
  if (span.open) return "open";
  return FormatSeconds(info.GetReportedClippedDuration());
}

// A denominator of 1 prints as a bare number, so 25/1 gives "25". Any other set rate shows the
// decimal value and the exact fraction: 30000/1001 gives "29.970 (30000/1001)".
std::string RateText(FrameRate rate) {
  if (!rate.IsSet()) return "-";
  if (rate.denominator == 1) return std::to_string(rate.numerator);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f (%" PRId64 "/%" PRId64 ")",
                static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator), rate.numerator,
                rate.denominator);
  return buf;
}

// A part string as seconds: "5.000s+10.000s" ("+max" when open ended).
std::string PartText(const std::string& part) {
  if (part.empty()) return "-";
  std::string path;
  // ParsePartTimes returns the time range and hands back the rest of the part through path, which
  // goes in front of the times with a slash when it is not empty.
  const TickRange range = ParsePartTimes(part, &path);
  std::string text = FormatSeconds(range.start) + "s+" +
                     (range.IsOpenEnded() ? std::string("max") : FormatSeconds(range.duration) + "s");
  return path.empty() ? text : path + "/" + text;
}

// Details of a document or component row: the mapping first, then whatever the matching ingredient
// record adds. PlacementOf returns null when no record matches, and then the mapping stands alone.
std::string PlacementText(const CollectContext& context, const Info& info) {
  std::string text = Field(info, Info::kInfoField_ReportedPartMapping);
  if (const XMPComposition::Ingredient* p = context.PlacementOf(info)) {
    if (!p->fromPart.empty()) text += "  from " + PartText(p->fromPart);
    if (!p->toPart.empty()) text += "  to " + PartText(p->toPart);
    // Normal speed is left out. Other speeds print with three significant digits, so 0.5 gives
    // "speed 0.5x".
    if (p->placement.Speed() != 1.0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "  speed %.3gx", p->placement.Speed());
      text += buf;
    }
    if (p->masked) text += "  markers masked";
  }
  return text;
}

// Joins what is known of a marker into one cell, in a fixed order with the comment last, so that
// the comment is the first thing lost when the text is cut.
std::string MarkerDetails(const Info& info) {
  std::string text;
  // Empty pieces are dropped here, so callers may pass a field unchecked and no stray "; "
  // appears.
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "; ";
    text += part;
  };
  const std::string& type = Field(info, Info::kInfoField_MarkerType);
  if (!type.empty()) add("type " + type);
  const std::string& cueType = Field(info, Info::kInfoField_CuePointType);
  if (!cueType.empty()) add("cue " + cueType);
  // Cue points that carry keywords are skipped, because the next loop shows the keywords as
  // "#name".
  for (const auto& cue : info.GetCuePointParamList())
    if (!IsKeywordCuePoint(cue)) add(*cue.GetKeyPtr() + "=" + *cue.GetValuePtr());
  for (const auto& kw : KeywordsOf(info)) add("#" + kw.name);
  const std::string& mapping = Field(info, Info::kInfoField_ReportedPartMapping);
  // A linear mapping is the plain case and is not worth space in the cell.
  if (!mapping.empty() && mapping != "linear") add(mapping);
  add(Field(info, Info::kInfoField_Comment));
  return TextTable::Shorten(text, 72);
}

// Marker strings are UTF-16, while TextTable measures and cuts UTF-8.
std::string Utf8(const Marker::UTF16String& s) { return qelcore::utility::UTF16to8(s); }


}  // namespace

std::string FormatCollectionTable(const Collection& records, const CollectContext& context) {
  TextTable table({"START", "TIMECODE", "DURATION", "RECORD", "DOCUMENT", "TRACK", "NAME", "DETAILS"},
                  {true, false, true, false, false, false, false, false});
  // One form for the whole column: timecode at the table's rate (--rate, else
  // the document's first track), else at the media's; with no frame rate at
  // all, clock time (HH:MM:SS.mmm) on every row.
  FrameRate rate = context.timecodeRate;
  if (!IsTimecodeRate(rate) && context.mediaRate && IsTimecodeRate(*context.mediaRate)) rate = *context.mediaRate;
  for (const auto& [key, info] : records) {
    const bool marker = IsMarkerRecord(info);
    const std::int64_t start = info.GetReportedClippedStartTime();
    // Records that are not markers are told apart by name alone: the top document's record is
    // called "Base Document", and any other counts as a component.
    std::string record = marker ? "marker" : (Field(info, Info::kInfoField_Name) == "Base Document" ? "document" : "component");
    std::string track = "-";
    if (marker) {
      // The track cell falls back from the track's name to its type, then to "(unnamed)". Rows
      // that are not markers keep "-".
      track = Field(info, Info::kInfoField_ReportedTrackName);
      const std::string& type = Field(info, Info::kInfoField_ReportedTrackType);
      if (track.empty()) track = type.empty() ? "(unnamed)" : type;
    }
    // The cells must stay in the order of the header above, since TextTable matches them by
    // position only.
    table.AddRow({FormatSeconds(start), FormatTimecode(start, rate), Duration(info), record,
                  DocumentLabel(context, Field(info, Info::kInfoField_ReportedContainingInstanceID)), track,
                  Field(info, Info::kInfoField_Name),
                  marker ? MarkerDetails(info) : PlacementText(context, info)});
  }
  std::string out = table.Render();
  char footer[160];
  // The strings behind these c_str() calls are temporaries that live until the end of this
  // statement, so they must be built inside the call. snprintf cuts the line if it outgrows the
  // buffer.
  std::snprintf(footer, sizeof footer, "%zu records; window %s s + %s; options 0x%02X\n", records.size(),
                FormatSeconds(context.windowStart).c_str(),
                context.windowDuration == kMax ? "max" : (FormatSeconds(context.windowDuration) + " s").c_str(),
                context.options);
  std::string timecode = IsTimecodeRate(rate) ? "timecode at " + RateText(rate) + " fps\n"
                                              : "timecode as clock time HH:MM:SS.mmm (no frame rate)\n";
  // The media line is an empty string when nothing is known of the media, so it then adds no blank
  // line.
  return out + footer + timecode + FormatMediaLine(context.mediaRate, context.mediaDuration, context.mediaStartTimecode);
}

std::string FormatMarkersTable(const MarkerList& markers) {
  TextTable table({"START", "DURATION", "TYPE", "NAME", "ID", "DETAILS"}, {true, true, false, false, false, false});
  for (const auto& m : markers) {
    if (!m) continue;
    std::string details;
    for (const auto& cue : m->GetCuePointList()) {
      if (!details.empty()) details += "; ";
      details += Utf8(cue.GetKey()) + "=" + Utf8(cue.GetValue());
    }
    std::string comment = Utf8(m->GetComment());
    // The comment follows the cue points, with a separator only if there were any.
    if (!comment.empty()) details += (details.empty() ? "" : "; ") + comment;
    std::int64_t d = m->GetDuration().GetTicks();
    table.AddRow({FormatSeconds(m->GetStartTime().GetTicks()), d == kMax ? "open" : FormatSeconds(d),
                  Utf8(m->GetType()), Utf8(m->GetName()), TextTable::Shorten(m->GetMarkerID(), 13),
                  TextTable::Shorten(details, 72)});
  }
  return table.Render() + std::to_string(markers.size()) + " markers\n";
}

std::string FormatTracksTable(XMPDocOpsTemporal& document) {
  TextTable table({"#", "NAME", "TYPE", "RATE", "MARKERS", "FIRST", "END"}, {true, false, false, false, true, true, true});
  int index = 0;
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) {
    std::string name, type;
    it->GetTrackName(&name);
    it->GetTrackType(&type);
    const auto& markers = it->GetMarkers();
    std::string first = "-", last = "-";
    if (!markers.empty()) {
      // Takes the first entry as the earliest, which relies on the markers being ordered by their
      // start.
      first = FormatSeconds(markers.begin()->second.GetStartTime());
      // Starts at the lowest value so that any real end replaces it, even a negative one.
      std::int64_t end = INT64_MIN;
      bool open = false;
      // All markers are visited because the last to start need not be the last to end: with 0 s +
      // 10 s and 5 s + 2 s the track ends at 10 s. One open marker makes the whole track open, and
      // its duration stays out of the sum.
      for (const auto& [start, info] : markers) {
        if (info.GetDuration() == kMax) open = true;
        else end = std::max(end, ticks::SaturatingAdd(info.GetStartTime(), info.GetDuration()));
      }
      last = open ? "open" : FormatSeconds(end);
    }
    table.AddRow({std::to_string(++index), name, type,
                  RateText(FrameRate{it->GetFrameRateNumerator(), it->GetFrameRateDenominator()}),
                  std::to_string(markers.size()), first, last});
  }
  return table.Render() + std::to_string(index) + " tracks\n";
}

std::string FormatMediaLine(std::optional<FrameRate> rate, std::optional<std::int64_t> duration,
                            const std::optional<std::string>& startTimecode) {
  std::string parts;
  auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
  if (rate) {
    // A whole rate above 1000 is taken for an audio sample rate: 48000/1 prints as "48000 Hz",
    // while 30000/1001 has another denominator and stays in fps.
    const bool sampleRate = rate->denominator == 1 && rate->numerator > 1000;
    add(sampleRate ? std::to_string(rate->numerator) + " Hz" : RateText(*rate) + " fps");
  }
  if (duration) add(FormatSeconds(*duration) + " s");
  if (startTimecode) add("starts " + *startTimecode);
  return parts.empty() ? "" : "media: " + parts + "\n";
}

// The media's own start timecode wins. Without one the start time is converted, and there is no
// text when that is absent or has no tick value.
std::optional<std::string> MediaStartText(const qelmedia::MediaClock& clock) {
  if (clock.startTimecode) return clock.startTimecode;
  if (!clock.startTime) return std::nullopt;
  // The one seconds-to-ticks rounding of the clock, applied to the start.
  qelmedia::MediaClock start;
  // The start is put in the duration field of a scratch clock because that is the field
  // ClockDurationTicks converts.
  start.duration = clock.startTime;
  const std::optional<std::int64_t> ticks = ClockDurationTicks(start);
  if (!ticks) return std::nullopt;
  // The unset rate asks for clock time, as there is no timecode to follow.
  return FormatTimecode(*ticks, FrameRate{});
}

std::string FormatIngredientsTable(XMPDocOpsTemporal& document) {
  TextTable table({"#", "INSTANCE ID", "FROM", "TO", "MAPPING", "MASK", "FILE"}, {true, false, false, false, false, false, false});
  int index = 0;
  // The number in the first column is the place in this order. After the loop it is also the total
  // in the footer.
  for (const auto& it : IngredientsInPlacementOrder(document)) {
    const XMP_internalIngredient& ing = it->second;
    table.AddRow({std::to_string(++index), ing.m_instanceID, PartText(ing.m_fromPart), PartText(ing.m_toPart), ing.m_partMapping,
                  ing.m_maskMarkers, ing.m_URI_filePath});
  }
  return table.Render() + std::to_string(index) + " ingredients\n";
}

}  // namespace qelchrono::tool
