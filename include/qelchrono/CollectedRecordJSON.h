#ifndef QELCHRONO_COLLECTEDRECORDJSON_H
#define QELCHRONO_COLLECTEDRECORDJSON_H

// The interchange form of one collected record: a flat JSON object whose
// keys name the record's fields, times as tick integers. It is what the
// tool's json and csv outputs print and what the editorial exports and the
// Python bindings carry, so every consumer sees the same fields.
//
// The writers append straight into the caller's string (no document tree per
// record), so a caller that reuses its string for many records reuses its
// pages. Keywords are listed decoded under "keywords" (the record's own ones,
// then those its cue points carry); "cuePoints" keeps every cue point as it
// is, the encoded keyword ones included.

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
  // The same with "file" first, for records written with a file name.
  static const std::vector<std::string>& Keys(bool withFile);

  // Appends one record as a JSON object, without a line break. `key` is the
  // record's key in the collection (its clipped start). Text that is not
  // valid UTF-8 is written with U+FFFD in place of the bad bytes.
  static void AppendObject(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info);
  // The same with a "file" key first, holding `file` (the document the
  // record was collected from, for outputs that span several files).
  static void AppendObject(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info,
                           const std::string& file);

  // Appends one record as a csv row (RFC 4180 quoting), without a line
  // break: the values of Keys() in order, lists as their JSON text.
  static void AppendCSVRow(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info);
  // The same with the file name as the first cell (the header: Keys(true)).
  static void AppendCSVRow(std::string& out, std::int64_t key, const XMPTemporalMetadataInfo& info,
                           const std::string& file);

  // The fields of a record, in Keys() order, for other forms of it (the
  // Python records): texts, integers, the cue points as stored and the
  // keywords decoded, as the JSON object holds them.
  class FieldVisitor {
   public:
    virtual ~FieldVisitor() = default;
    virtual void Text(const std::string& key, const std::string& value) = 0;
    virtual void Number(const std::string& key, std::int64_t value) = 0;
    virtual void CuePoints(const std::string& key, const std::vector<XMPCuePointParam>& cuePoints) = 0;
    virtual void Keywords(const std::string& key, const std::vector<XMPKeywordData>& keywords) = 0;
  };
  static void VisitFields(std::int64_t key, const XMPTemporalMetadataInfo& info, FieldVisitor& visitor);

  // "Marker", "MarkerReportback", "ComponentMetadataReportback" (or the number).
  static std::string FormName(XMPTemporalMetadataInfo::_infoFormEnum form);

  // Appends `text` as a JSON string literal, quotes included: the escapes
  // of a compact JSON dump (\" \\ \b \f \n \r \t, \u00XX for the other
  // control characters, everything else as UTF-8), each ill-formed UTF-8
  // sequence replaced by U+FFFD.
  static void AppendJSONString(std::string& out, const std::string& text);

  // Appends `text` as one csv cell: as it is, or quoted (quotes doubled)
  // when it holds a comma, a quote or a line break.
  static void AppendCSVCell(std::string& out, const std::string& text);
};

}  // namespace qelchrono

#endif
