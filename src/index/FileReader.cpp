/*
 * Reads one media file into the rows the index stores for it. StampOf takes the size, modification
 * time and inode by which a later run sees whether the file changed. ReadArchiveFile opens the
 * file, passes its metadata through ReadMarkers, ReadComposition and ReadCollected, which append
 * to one FileRows, and then stamps the file again to see that it did not change meanwhile. A
 * failed read comes back as a FileRows with an error text, while a file that vanished gives no
 * rows at all.
 */
#include "index/FileReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include <boost/shared_ptr.hpp>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/MarkerFields.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelcore/UTF.h>
#include <qelmedia/MediaFile.h>


namespace qelchrono::index {
namespace {

using qelcore::utility::UTF16to8;

void ReadMarkers(SXMPMeta& meta, FileRows& rows) {
  std::vector<boost::shared_ptr<Marker>> markers;
  ReadAllMarkers(meta, markers);
  const std::vector<MarkerTrack> tracks = TracksOfMarkers(meta, markers.size());
  // Each track's position in the document, as the markers list them.
  std::vector<int> trackPositions;
  {
    XMPDocOpsTemporal document;
    document.OpenXMP(&meta, "", 0);
    int position = 0;
    // Flattens the tracks into one entry per marker: tracks with 2, 0 and 3 markers give 0, 0, 2,
    // 2, 2. An empty track adds no entry but still uses up a position.
    for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it, ++position)
      trackPositions.insert(trackPositions.end(), it->GetMarkers().size(), position);
  }
  std::vector<boost::shared_ptr<Marker>> one(1);
  std::vector<MarkerTrack> oneTrack;
  std::vector<std::pair<std::string, std::string>> cues;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // A null entry gets no row, yet i still moves on, so that markers, tracks and trackPositions
    // stay aligned; row.position counts rows and therefore has no gaps.
    if (!markers[i]) continue;
    const Marker& marker = *markers[i];
    MarkerRow row;
    row.position = static_cast<int>(rows.markers.size());
    row.track = i < tracks.size() && i < trackPositions.size() ? trackPositions[i] : -1;
    row.markerID = marker.GetMarkerIDRef();
    row.name = UTF16to8(marker.GetNameRef());
    row.comment = UTF16to8(marker.GetCommentRef());
    row.type = UTF16to8(marker.GetTypeRef());
    row.startTime = marker.GetStartTime().GetTicks();
    row.duration = marker.GetDuration().GetTicks();
    row.location = UTF16to8(marker.GetLocationRef());
    row.target = UTF16to8(marker.GetTargetRef());
    row.cuePointType = UTF16to8(marker.GetCuePointTypeRef());
    row.speaker = UTF16to8(marker.GetSpeakerRef());
    row.probability = UTF16to8(marker.GetProbabilityRef());
    // The vector is reused from marker to marker, so it must be emptied, or the cue points of
    // earlier markers would be repeated here.
    cues.clear();
    for (const auto& cue : marker.GetCuePointList()) cues.emplace_back(UTF16to8(cue.GetKey()), UTF16to8(cue.GetValue()));
    AppendCuePointsJson(row.cuePoints, cues);
    if (i < tracks.size()) {
      const MarkerTrack& track = tracks[i];
      row.trackName = track.name;
      row.trackType = track.type;
      row.trackRate = RateKeyText(track.rate);
      if (track.rate.IsSet()) {
        row.rateNumerator = track.rate.numerator;
        row.rateDenominator = track.rate.denominator;
      }
    }
    // The record texts come from the writers of `markers` itself.
    one[0] = markers[i];
    // Holds one track beside the one marker, or none when the document yielded no tracks; a marker
    // past the end of a non-empty list gets a blank track.
    oneTrack.assign(tracks.empty() ? 0 : 1, i < tracks.size() ? tracks[i] : MarkerTrack{});
    AppendMarkersJson(row.json, one, oneTrack, nullptr);
    AppendMarkersCsvRows(row.csv, one, oneTrack, nullptr);
    while (!row.json.empty() && row.json.back() == '\n') row.json.pop_back();
    while (!row.csv.empty() && row.csv.back() == '\n') row.csv.pop_back();
    rows.markers.push_back(std::move(row));
  }
}

void ReadComposition(const SXMPMeta& meta, FileRows& rows) {
  const XMPComposition composition(meta);
  int documentPosition = 0;
  for (const auto& document : composition.Documents()) {
    DocumentRow row{documentPosition, document.instanceID, document.title, document.pantryItemPath};
    int trackPosition = 0;
    for (const auto& track : document.tracks) {
      TrackRow t;
      // Ties the track to its document by position. Track positions start at 0 again in each
      // document, so it takes both numbers to identify a track.
      t.document = documentPosition;
      t.position = trackPosition++;
      t.name = track.name;
      t.type = track.type;
      if (track.hasFrameRate) {
        t.rateNumerator = track.rateNumerator;
        t.rateDenominator = track.rateDenominator;
      }
      t.markerCount = track.markerCount;
      rows.tracks.push_back(std::move(t));
    }
    rows.documents.push_back(std::move(row));
    ++documentPosition;
  }
  for (const auto& ingredient : composition.Ingredients()) {
    IngredientRow row;
    row.position = static_cast<int>(rows.ingredients.size());
    row.instanceID = ingredient.instanceID;
    row.parentInstanceID = ingredient.parentInstanceID;
    row.fromPart = ingredient.fromPart;
    row.toPart = ingredient.toPart;
    row.partMapping = ingredient.partMapping;
    row.filePath = ingredient.filePath;
    row.fromStart = ingredient.fromRange.start;
    row.fromDuration = ingredient.fromRange.duration;
    row.toStart = ingredient.toRange.start;
    row.toDuration = ingredient.toRange.duration;
    row.masked = ingredient.masked;
    rows.ingredients.push_back(std::move(row));
  }
}

void ReadCollected(const SXMPMeta& meta, FileRows& rows) {
  XMPTemporalMetadataCollector collector(XMPTemporalMetadataCollector::kCollectDefaultOptions, meta, 0,
                                         kTickUnspecified);
  const auto records = collector.TakeXMPTemporalMetadataInfoCollection();
  using Info = XMPTemporalMetadataInfo;
  auto field = [](const Info& info, Info::_infoFieldEnum which) {
    const std::string* text = info.GetMarkerFieldPtr(which);
    return text ? *text : std::string();
  };
  for (const auto& [key, info] : records) {
    CollectedRow row;
    row.position = static_cast<int>(rows.collected.size());
    row.form = CollectedRecordJSON::FormName(info.GetInfoForm());
    row.name = field(info, Info::kInfoField_Name);
    row.comment = field(info, Info::kInfoField_Comment);
    row.markerType = field(info, Info::kInfoField_MarkerType);
    // The reported track type stands in only when the marker type is absent or empty; field()
    // returns an empty string for both.
    if (row.markerType.empty()) row.markerType = field(info, Info::kInfoField_ReportedTrackType);
    row.containingInstanceID = field(info, Info::kInfoField_ReportedContainingInstanceID);
    // The collection's key serves as the start time, and the same key goes into both record texts
    // below, so row and texts agree.
    row.clippedStart = key;
    row.clippedDuration = info.GetReportedClippedDuration();
    row.rateNumerator = info.GetStartTimeFrameRateNumerator();
    row.rateDenominator = info.GetStartTimeFrameRateDenominator();
    CollectedRecordJSON::AppendObject(row.json, key, info);
    CollectedRecordJSON::AppendCSVRow(row.csv, key, info);
    rows.collected.push_back(std::move(row));
  }
}

std::string XmpErrorText(const XMP_Error& e) {
  return std::string(e.GetErrMsg()) + " (XMP_Error " + std::to_string(e.GetID()) + ")";
}

}  // namespace

// Follows symbolic links, so a dangling one counts as gone. Only ENOENT gives nullopt; other
// failures give a default stamp and set the error. The error text is left untouched on success, so
// callers must pass an empty string.
std::optional<FileStamp> StampOf(const std::string& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    if (error) *error = path + ": cannot read: " + std::strerror(errno);
    return FileStamp{};
  }
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  // Nanoseconds since the epoch: 5 s and 20 ns give 5000000020. The cast comes before the
  // multiplication so that it is done in 64 bits.
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.inode = static_cast<std::int64_t>(st.st_ino);
  if (error && !S_ISREG(st.st_mode)) *error = path + ": not a regular file";
  return stamp;
}

std::optional<FileRows> ReadArchiveFile(const std::string& path, const FileStamp& stamp) {
  FileRows rows;
  rows.path = path;
  rows.stamp = stamp;
  rows.format = qelmedia::FormatName(qelmedia::FormatForExtension(path));
  // Starts from fresh rows, so whatever the readers had added before the error is dropped. The
  // format is the one known at that moment: from the extension until the document is open, then
  // from the document.
  auto fail = [&](const std::string& error) {
    FileRows failed;
    failed.path = path;
    failed.stamp = stamp;
    failed.format = rows.format;
    failed.error = error;
    return failed;
  };
  // Errors are turned into rows here because ArchiveIndex::Index calls this on plain threads,
  // where an uncaught exception would end the process.
  try {
    MediaDocument document = MediaDocument::Open(path);
    rows.format = qelmedia::FormatName(document.Format());
    SXMPMeta& meta = document.Meta();
    ReadMarkers(meta, rows);
    ReadComposition(meta, rows);
    ReadCollected(meta, rows);
  } catch (const XMP_Error& e) {
    rows = fail(path + ": " + XmpErrorText(e));
  } catch (const std::bad_alloc&) {
    rows = fail(path + ": out of memory");
  } catch (const std::exception& e) {
    rows = fail(e.what());
  } catch (...) {
    rows = fail(path + ": unexpected error");
  }
  std::string statError;
  // Runs after a failed read too, so a file deleted meanwhile is reported as gone and not as an
  // error.
  const std::optional<FileStamp> after = StampOf(path, &statError);
  if (!after) return std::nullopt;  // gone while it was read
  // Rows read from a changing file may mix old and new content, so they are discarded. Being
  // recorded as failed makes the next run read the file again, even if its stamp matches.
  if (*after != stamp) return fail(path + ": changed while it was read");
  return rows;
}

}  // namespace qelchrono::index
