#include "index/FileReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include <boost/shared_ptr.hpp>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelcore/UTF.h>
#include <qelmedia/MediaFile.h>

#include "index/RecordText.h"

namespace qelchrono::index {
namespace {

using qelcore::utility::UTF16to8;

// The toolkit refuses packets above 1 GiB.
constexpr std::size_t kMaxPacketBytes = std::size_t{1} << 30;

struct TrackOfMarker {
  int position = -1;
  std::string name, type, rate;
  std::int64_t rateNumerator = 0, rateDenominator = 0;
};

// Each marker's track, in the order ReadAllMarkers lists the markers (track
// by track); empty when the counts disagree.
std::vector<TrackOfMarker> TracksOfMarkers(SXMPMeta& meta, std::size_t markerCount) {
  std::vector<TrackOfMarker> tracks;
  XMPDocOpsTemporal document;
  document.OpenXMP(&meta, "", 0);
  int position = 0;
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it, ++position) {
    TrackOfMarker track;
    track.position = position;
    it->GetTrackName(&track.name);
    it->GetTrackType(&track.type);
    const std::int64_t num = it->GetFrameRateNumerator(), den = it->GetFrameRateDenominator();
    if (num > 0 && den > 0) {
      track.rateNumerator = num;
      track.rateDenominator = den;
      track.rate = den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
    }
    tracks.insert(tracks.end(), it->GetMarkers().size(), track);
  }
  if (tracks.size() != markerCount) tracks.clear();
  return tracks;
}

void ReadMarkers(SXMPMeta& meta, FileRows& rows) {
  std::vector<boost::shared_ptr<Marker>> markers;
  ReadAllMarkers(meta, markers);
  const std::vector<TrackOfMarker> tracks = TracksOfMarkers(meta, markers.size());
  static const TrackOfMarker kNoTrack;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) continue;
    const Marker& marker = *markers[i];
    const TrackOfMarker& track = i < tracks.size() ? tracks[i] : kNoTrack;
    MarkerRow row;
    row.position = static_cast<int>(rows.markers.size());
    row.track = track.position;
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
    std::vector<std::pair<std::string, std::string>> cues;
    for (const auto& cue : marker.GetCuePointList()) cues.emplace_back(UTF16to8(cue.GetKey()), UTF16to8(cue.GetValue()));
    row.cuePoints = CuePointsJSON(cues);
    row.trackName = track.name;
    row.trackType = track.type;
    row.trackRate = track.rate;
    row.rateNumerator = track.rateNumerator;
    row.rateDenominator = track.rateDenominator;
    row.json = MarkerJSON(row, !tracks.empty());
    row.csv = MarkerCSV(row);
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
    if (row.markerType.empty()) row.markerType = field(info, Info::kInfoField_ReportedTrackType);
    row.containingInstanceID = field(info, Info::kInfoField_ReportedContainingInstanceID);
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

std::optional<FileStamp> StampOf(const std::string& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    if (error) *error = path + ": cannot read: " + std::strerror(errno);
    return FileStamp{};
  }
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(st.st_size);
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
  auto fail = [&](const std::string& error) {
    FileRows failed;
    failed.path = path;
    failed.stamp = stamp;
    failed.format = rows.format;
    failed.error = error;
    return failed;
  };
  try {
    qelmedia::XmpPacketRead read = qelmedia::ReadXmpPacket(path);
    rows.format = qelmedia::FormatName(read.format);
    if (!read.found && read.format == qelmedia::MediaFormat::kUnknown) throw std::runtime_error(path + ": no XMP packet found");
    if (read.packet.size() > kMaxPacketBytes) throw std::runtime_error(path + ": XMP packet is larger than 1 GiB");
    SXMPMeta meta;
    if (!read.packet.empty()) {
      try {
        meta.ParseFromBuffer(read.packet.data(), static_cast<XMP_StringLen>(read.packet.size()), 0);
      } catch (const XMP_Error& e) {
        throw std::runtime_error(path + ": malformed XMP: " + XmpErrorText(e));
      }
    }
    ReadMarkers(meta, rows);
    ReadComposition(meta, rows);
    ReadCollected(meta, rows);
  } catch (const XMP_Error& e) {
    rows = fail(path + ": " + XmpErrorText(e));
  } catch (const std::bad_alloc&) {
    rows = fail(path + ": out of memory");
  } catch (const std::exception& e) {
    rows = fail(e.what());
  }
  std::string statError;
  const std::optional<FileStamp> after = StampOf(path, &statError);
  if (!after) return std::nullopt;  // gone while it was read
  if (*after != stamp) return fail(path + ": changed while it was read");
  return rows;
}

}  // namespace qelchrono::index
