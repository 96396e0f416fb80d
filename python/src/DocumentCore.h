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

#include <qelchrono/CollectRequest.h>
#include <qelchrono/CollectedRecords.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/MediaDocument.h>
#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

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

// One collected record: its key (clipped start) and the record itself.
struct CollectedRecord {
  std::int64_t key = 0;
  XMPTemporalMetadataInfo info;
};

// Keeps the rates written in the text (TickRange/ParsePartTimes drop them),
// so a range read here can be written back as it was.
PartTimes ParsePartWithRates(const std::string& part);

class DocumentCore {
 public:
  // The media's clock is read here, once: afterwards every thread only reads it.
  explicit DocumentCore(MediaDocument document) : m_document(std::move(document)) { m_document.Clock(); }

  const std::string& Path() const { return m_document.Path(); }
  bool IsSidecar() const { return m_document.IsSidecar() && m_document.IsFile(); }
  // "xmp", "mp4", "mov", "riff", "mp3", "jpeg", "png", or "unknown" (a
  // packet found by scanning, or bytes of an unknown kind).
  std::string FormatName() const { return qelmedia::FormatName(m_document.Format()); }
  const qelmedia::MediaClock& Clock() const { return m_document.Clock(); }
  std::optional<std::int64_t> MediaDurationTicks() const { return m_document.MediaDurationTicks(); }
  // A time text with a timecode without "@rate" read at the document's
  // first track rate, else the media's frame rate (ParseTimeText).
  TimeValue ParseTime(const std::string& text) const;

  std::optional<std::string> Title() const;
  std::optional<std::string> InstanceID() const;
  // The markers as ReadAllMarkers gives them (track by track, each in
  // start-time order), with the tracks they belong to in the same order.
  std::vector<boost::shared_ptr<Marker>> Markers() const;
  std::vector<TrackSummary> Tracks(std::vector<boost::shared_ptr<Marker>>* markers) const;
  // By placement on the time line (IngredientsInPlacementOrder).
  std::vector<IngredientSummary> Ingredients() const;
  // The collected records, filtered by the request's types.
  std::vector<CollectedRecord> Collect(const CollectRequest& request) const;
  // The collected records as an OpenTimelineIO document (otio_json).
  std::string OtioJson(const CollectRequest& request) const;
  std::string SidecarText() const;
  // An independent copy of the metadata, for use as another's ingredient.
  SXMPMeta Snapshot() const;

  // Replaces every marker by those of the list (one track per marker type),
  // written at `rate` (unset: the document's default, DefaultMarkerRate).
  // With `nativeChapters` later saves also write the document's chapter
  // list as the container's own chapters (NativeChapters.h).
  void SetMarkers(const MarkerListInput& markers, std::optional<FrameRate> rate, bool nativeChapters = false);
  // The container's own chapters (none for a sidecar).
  std::vector<qelmedia::NativeChapter> NativeChapters() const;
  void AddIngredient(const SXMPMeta& child, IngredientPlacement placement);
  // Index from 0 in the order of Ingredients(); false when out of range.
  bool RemoveIngredient(std::size_t index, std::size_t* count);
  // Writes the XMP to `path` (MediaDocument::Save); empty path: back into
  // the file read.
  void Save(const std::string& path);

 private:
  mutable std::shared_mutex m_lock;
  MediaDocument m_document;
  bool m_writeNativeChapters = false;
};

}  // namespace qelchrono::python

#endif
