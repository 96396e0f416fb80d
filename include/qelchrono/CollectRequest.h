#ifndef QELCHRONO_COLLECTREQUEST_H
#define QELCHRONO_COLLECTREQUEST_H

// What a front end collects: the collector's window and option bits, and
// which marker types to keep. A marker's type is its own markerType, or its
// track's type when it has none (as ReadAllMarkers gives it). Types are
// compared ignoring ASCII case ("chapter" keeps the Chapter markers), the
// one rule every output (records, chapters, editorial exports) uses.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qelchrono/CollectedRecords.h>
#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>
#include <xmptoolkit/XMP_Const.h>

namespace qelchrono {

struct QELCHRONO_API CollectRequest {
  static constexpr std::int64_t kTimeUnspecified = std::numeric_limits<std::int64_t>::max();

  // Window on the top time line, in ticks; kTimeUnspecified runs it to the end.
  std::int64_t start = 0;
  std::int64_t duration = kTimeUnspecified;
  // XMPTemporalMetadataCollector option bits (default kCollectDefaultOptions).
  XMP_OptionBits options = 0x0F;
  // Marker types kept; empty keeps every marker.
  std::vector<std::string> markerTypes;
  // The media's own video frame rate: the rate of the editorial exports'
  // time line where the document's tracks state none (before their 25).
  std::optional<FrameRate> mediaRate;

  // The request that keeps only the markers of `types`; an empty list keeps
  // no marker at all (the collector is asked for none).
  static CollectRequest OnlyTypes(CollectRequest request, std::vector<std::string> types);

  // "Chapter,Cue" -> {"Chapter", "Cue"} (spaces around names dropped);
  // empty for "". ArgumentError "--types: ..." for an empty name in the list.
  static std::vector<std::string> ParseTypeList(std::string_view text);

  // "base-report,nested-markers", "0x2F", "47": the collector's option
  // bits. ArgumentError "--options: ..." for unknown names or values above 0x7F.
  static XMP_OptionBits ParseOptions(std::string_view text);

  // True when a marker of this type is kept.
  bool KeepsMarkerType(std::string_view type) const;
  // True when some marker record has this type.
  static bool HasMarkerType(const Collection& records, std::string_view type);
  // Drops the marker records whose type is not kept (every record that is
  // not a marker stays), in place.
  void Filter(Collection& records) const;
  // Runs the collector over `document` and filters its records.
  Collection Collect(const SXMPMeta& document) const;
};

}  // namespace qelchrono

#endif
