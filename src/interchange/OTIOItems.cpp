/*
 * Builds the JSON objects of a timeline from tick times, names and file paths. A gap's length
 * passes through TimeRange to RationalTime, which alone settles the rate written. ordered_json
 * keeps keys in the order they are first assigned, so reordering the assignments here reorders the
 * output.
 */
#include "interchange/OTIOItems.h"

#include "interchange/UrlText.h"

namespace qelchrono::interchange::otio {

ordered_json RationalTime(std::int64_t ticks, FrameRate rate) {
  ordered_json time;
  time["OTIO_SCHEMA"] = "RationalTime.1";
  // A range's start and duration come through here separately, so one may be written in frames and
  // the other in ticks.
  if (!IsWholeFrames(ticks, rate)) rate = kTickRate;
  time["rate"] = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  // Off the tick rate the check above has passed, so the floor drops nothing.
  time["value"] = static_cast<double>(rate == kTickRate ? ticks : FramesFloor(ticks, rate));
  return time;
}

ordered_json TimeRange(std::int64_t start, std::int64_t duration, FrameRate rate) {
  ordered_json range;
  range["OTIO_SCHEMA"] = "TimeRange.1";
  range["duration"] = RationalTime(duration, rate);
  range["start_time"] = RationalTime(start, rate);
  return range;
}

ordered_json Item(const char* schema, const std::string& name, ordered_json metadata, ordered_json sourceRange) {
  ordered_json item;
  item["OTIO_SCHEMA"] = schema;
  item["metadata"] = std::move(metadata);
  item["name"] = name;
  item["source_range"] = std::move(sourceRange);
  item["effects"] = ordered_json::array();
  item["markers"] = ordered_json::array();
  item["enabled"] = true;
  return item;
}

ordered_json Gap(std::int64_t duration, FrameRate rate) {
  return Item("Gap.1", "", ordered_json::object(), TimeRange(0, duration, rate));
}

ordered_json MediaReference(const std::string& filePath, ordered_json availableRange) {
  ordered_json reference;
  // An empty path also leaves out target_url below.
  reference["OTIO_SCHEMA"] = filePath.empty() ? "MissingReference.1" : "ExternalReference.1";
  reference["metadata"] = ordered_json::object();
  reference["name"] = "";
  reference["available_range"] = std::move(availableRange);
  reference["available_image_bounds"] = nullptr;
  if (!filePath.empty()) reference["target_url"] = FileUrl(filePath);
  return reference;
}

}  // namespace qelchrono::interchange::otio
