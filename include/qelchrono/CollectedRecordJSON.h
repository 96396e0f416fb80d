#ifndef QELCHRONO_COLLECTEDRECORDJSON_H
#define QELCHRONO_COLLECTEDRECORDJSON_H

// The interchange form of one collected record: a flat JSON object whose
// keys name the record's fields, times as tick integers. It is what the
// tool's json and csv outputs print and what the editorial exports and the
// Python bindings carry, so every consumer sees the same fields.

#include <cstdint>
#include <string>
#include <vector>

#include <qelchrono/Export.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>

namespace qelchrono {

class QELCHRONO_API CollectedRecordJSON {
 public:
  // The keys of a record, in the order they are written (also the csv header).
  static const std::vector<std::string>& Keys();

  // Appends one record as a JSON object, without a line break. `key` is the
  // record's key in the collection (its clipped start). Text that is not
  // valid UTF-8 is written with U+FFFD in place of the bad bytes.
  static void AppendObject(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info);

  // Appends one record as a csv row (RFC 4180 quoting), without a line
  // break: the values of Keys() in order, lists as their JSON text.
  static void AppendCSVRow(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info);

  // "Marker", "MarkerReportback", "ComponentMetadataReportback" (or the number).
  static std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form);
};

}  // namespace qelchrono

#endif
