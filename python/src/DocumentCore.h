#ifndef QELCHRONO_PYTHON_DOCUMENTCORE_H
#define QELCHRONO_PYTHON_DOCUMENTCORE_H

// The document behind qelchrono.Document: one metadata object and what the
// Python side asks of it. Every operation opens its own temporary temporal
// document over the metadata, so the metadata is always the one truth and
// nothing is cached between calls.
//
// Methods are called without the interpreter lock (the module releases it
// around each call); a reader/writer lock lets any number of threads read
// or collect one document at once while edits wait for them.

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

#include "DocumentSource.h"

namespace qelchrono::python {

struct TrackSummary {
  std::string name;
  std::string type;
  std::int64_t rateNumerator = 1;
  std::int64_t rateDenominator = 1;
  std::size_t markerCount = 0;
};

// A part string taken apart (see XMPDocOpsTemporal::ParsePart).
struct PartTimes {
  std::string path;
  std::int64_t start = 0;
  std::int64_t startRateNumerator = 1;
  std::int64_t startRateDenominator = 1;
  std::int64_t duration = 0;
  std::int64_t durationRateNumerator = 1;
  std::int64_t durationRateDenominator = 1;
};

struct IngredientSummary {
  std::vector<std::pair<std::string, std::string>> fields;  // every non-key member, by name
  PartTimes from;
  PartTimes to;
};

// A time given with the rate it was given in (1/1 when none).
struct RatedTime {
  std::int64_t ticks = 0;
  std::int64_t rateNumerator = 1;
  std::int64_t rateDenominator = 1;
};

struct IngredientPlacement {
  RatedTime toStart, toDuration, fromStart, fromDuration;
  std::string filePath;
  std::string lastModifyDate;
  bool reversed = false;
  bool mask = false;
  bool nested = false;
};

struct CollectQuery {
  std::int64_t start = 0;
  std::int64_t duration = INT64_MAX;
  unsigned char options = 0;
  bool filterTypes = false;
  std::vector<std::string> markerTypes;  // with filterTypes, the marker records kept
};

// Keeps the rates written in the text (TickRange/ParsePartTimes drop them),
// so a range read here can be written back as it was.
PartTimes ParsePartWithRates(const std::string& part);

class DocumentCore {
 public:
  explicit DocumentCore(tool::XmpInput source);

  const std::string& Path() const { return m_source.path; }
  bool IsSidecar() const { return m_source.isSidecar; }
  // "xmp", "mp4", "mov", "riff", "mp3", "jpeg", "png", or "unknown" (a
  // packet found by scanning, or bytes of an unknown kind).
  std::string FormatName() const { return qelmedia::FormatName(m_source.format); }

  std::optional<std::string> Title() const;
  std::optional<std::string> InstanceID() const;
  // The markers as the tool's `markers --format json` lines, with the
  // tracks they belong to in the same order (ReadAllMarkers goes track by
  // track, each in start-time order).
  std::string MarkersJson() const;
  std::vector<TrackSummary> Tracks(std::string* markersJson) const;
  std::vector<IngredientSummary> Ingredients() const;
  // The collected records, each as the library's record JSON object. The
  // Python side decodes a record only when it is looked at, so collecting
  // holds the interpreter lock for little more than making the list.
  std::vector<std::string> CollectJson(const CollectQuery& query) const;
  // The collected records as an OpenTimelineIO document (otio_json).
  std::string OtioJson(const CollectQuery& query) const;
  std::string SidecarText() const;
  // An independent copy of the metadata, for use as another's ingredient.
  SXMPMeta Snapshot() const;

  // Replaces every marker by those of a marker list in the tool's marker
  // JSON form, written at rateNumerator/rateDenominator.
  void SetMarkers(const std::string& markerJson, std::int64_t rateNumerator, std::int64_t rateDenominator);
  void AddIngredient(const SXMPMeta& child, const IngredientPlacement& placement);
  // Index from 0 in list order; false when out of range.
  bool RemoveIngredient(std::size_t index, std::size_t* count);
  // Writes the XMP to `path` (see WriteDocument); empty path: back into the
  // file read.
  void Save(const std::string& path);

 private:
  mutable std::shared_mutex m_lock;
  tool::XmpInput m_source;  // where it came from (its meta is not used: see m_meta)
  SXMPMeta m_meta;
};

}  // namespace qelchrono::python

#endif
