#ifndef QELCHRONO_INDEX_INDEXROWS_H
#define QELCHRONO_INDEX_INDEXROWS_H

// The rows one archive file gives the index, as the reader makes them and
// the stores write them. Positions count from 0 in the file's own order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelchrono::index {

// What decides whether a file is read again.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;  // modification time, nanoseconds since the epoch
  std::int64_t inode = 0;
  bool operator==(const FileStamp& o) const { return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode; }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

struct DocumentRow {
  int position = 0;  // 0: the file's top document, then its pantry items
  std::string instanceID;
  std::string title;
  std::string pantryPath;
};

struct TrackRow {
  int document = 0;  // DocumentRow::position
  int position = 0;
  std::string name;
  std::string type;
  std::optional<std::int64_t> rateNumerator, rateDenominator;  // none when the track states no rate
  std::int64_t markerCount = 0;
};

// Every field of a `markers` record.
struct MarkerRow {
  int position = 0;
  int track = -1;  // TrackRow::position of the top document, -1 when not known
  std::string markerID, name, comment, type;
  std::int64_t startTime = 0, duration = 0;
  std::string location, target, cuePointType, speaker, probability;
  std::string cuePoints;  // [[key, value], ...] as JSON
  std::string trackName, trackType, trackRate;
  std::int64_t rateNumerator = 0, rateDenominator = 0;  // the track's rate; 0 when none
  std::string json, csv;  // the record as `markers` prints it, without "file"
};

struct IngredientRow {
  int position = 0;
  std::string instanceID, parentInstanceID;
  std::string fromPart, toPart, partMapping, filePath;
  std::int64_t fromStart = 0, fromDuration = 0, toStart = 0, toDuration = 0;
  bool masked = false;
};

// A record of `collect` (default options, the whole time line).
struct CollectedRow {
  int position = 0;
  std::string form, name, comment, markerType, containingInstanceID;
  std::int64_t clippedStart = 0, clippedDuration = 0;
  std::int64_t rateNumerator = 0, rateDenominator = 0;
  std::string json, csv;  // CollectedRecordJSON's forms, without "file"
};

struct FileRows {
  std::string path;
  FileStamp stamp;
  std::string format;  // qelmedia's format name
  std::string error;   // empty when the file was read
  std::vector<DocumentRow> documents;
  std::vector<TrackRow> tracks;
  std::vector<MarkerRow> markers;
  std::vector<IngredientRow> ingredients;
  std::vector<CollectedRow> collected;
};

// A file as the index holds it.
struct StoredFile {
  FileStamp stamp;
  bool failed = false;
};

}  // namespace qelchrono::index

#endif
