#ifndef QELCHRONO_INTERCHANGE_OTIOITEMS_H
#define QELCHRONO_INTERCHANGE_OTIOITEMS_H

// The pieces of an OpenTimelineIO JSON document (the 0.17 serialization)
// the library's timelines are built of.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "interchange/RationalTicks.h"

namespace qelchrono::interchange::otio {

using nlohmann::ordered_json;

// A time at `rate` when it is a whole number of its frames, else in ticks,
// so that value / rate is always the exact time.
ordered_json RationalTime(std::int64_t ticks, FrameRate rate);
ordered_json TimeRange(std::int64_t start, std::int64_t duration, FrameRate rate);

// The fields every Item carries, in OpenTimelineIO's order.
ordered_json Item(const char* schema, const std::string& name, ordered_json metadata, ordered_json sourceRange);

ordered_json Gap(std::int64_t duration, FrameRate rate);

// An ExternalReference to a file (its file:// URL), or a MissingReference
// for an empty path; `availableRange` a TimeRange, or null when not known.
ordered_json MediaReference(const std::string& filePath, ordered_json availableRange = nullptr);

}  // namespace qelchrono::interchange::otio

#endif
