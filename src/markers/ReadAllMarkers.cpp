// All markers of a metadata object as Marker records.
//
// The markers are made straight from the toolkit's records, with the record
// decoding of the document's track reader, and give what reading the
// document's track list and converting its markers gives: tracks in order,
// each track's markers stably sorted by start time, the same fields and the
// same errors (and on an error the caller's vector as it was).

#include <qelchrono/MarkerIO.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <boost/make_shared.hpp>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "document/TrackRecords.h"
#include "records/KeywordCodec.h"
#include "core/CompositionNames.h"

namespace qelchrono {

namespace {

using qelcore::utility::UTF8to16;

// Most markers leave most texts empty: those need no conversion.
Marker::UTF16String Field(const XMP_MarkerText& text) {
  const std::string_view view = MarkerTextView(text);
  return view.empty() ? Marker::UTF16String() : UTF8to16(view.data(), view.size());
}

// Lists one marker's conversion needs, kept from one marker to the next so
// that a marker costs no allocation for them.
struct MarkerScratch {
  std::vector<std::pair<std::string_view, std::string_view>> params;
  std::vector<XMPKeywordData> keywords;
};

// One record of a track at trackNumerator/trackDenominator whose type is
// trackType, as a Marker.
boost::shared_ptr<Marker> ToMarker(DMO_MarkerInfo& record, std::int64_t trackNumerator,
                                   std::int64_t trackDenominator, const Marker::UTF16String& trackType,
                                   MarkerScratch* scratch) {
  // Parameters are kept as views into the metadata until the times have been
  // read without error; keywords are decoded as the track reader does and
  // written back in their encoded form, after the parameters.
  std::vector<std::pair<std::string_view, std::string_view>>& params = scratch->params;
  std::vector<XMPKeywordData>& keywords = scratch->keywords;
  params.clear();
  keywords.clear();
  const std::string_view guidText = tracks::DecodeCuePoints(
      record, [&params](std::string_view key, std::string_view value) { params.emplace_back(key, value); },
      [&keywords](XMPKeywordData&& keyword) { keywords.push_back(std::move(keyword)); });
  tracks::RecordTimes times = tracks::DecodeTimes(record, trackNumerator, trackDenominator);
  tracks::ForwardSpan(&times.start, &times.duration);

  // A marker written by WriteAllMarkers carries its GUID's text as identifier:
  // it gets that GUID back; any other marker a new one.
  std::string identifier(guidText);
  qelcore::utility::Guid guid;
  const boost::shared_ptr<Marker> marker =
      qelcore::utility::Guid::FromUTF8String(identifier, &guid)
          ? boost::make_shared<Marker>(std::move(identifier), guid)
          : boost::make_shared<Marker>(std::move(identifier));
  marker->SetStartTime(qelmediatypes::TickTime(times.start));
  marker->SetDuration(qelmediatypes::TickTime(times.duration));
  const std::string_view type = MarkerTextView(record.type);
  marker->SetType(type.empty() ? trackType : UTF8to16(type.data(), type.size()));
  marker->SetName(Field(record.name));
  marker->SetComment(Field(record.comment));
  marker->SetLocation(Field(record.location));
  marker->SetTarget(Field(record.target));
  marker->SetCuePointType(Field(record.cuePointType));
  marker->SetSpeaker(Field(record.speaker));
  marker->SetProbability(Field(record.probability));
  marker->SetExtension(std::move(record.extension));

  if (!params.empty() || !keywords.empty()) {
    std::vector<CustomMarkerParam> cuePoints;
    cuePoints.reserve(params.size() + keywords.size());
    for (const auto& param : params) {
      cuePoints.emplace_back(UTF8to16(param.first.data(), param.first.size()),
                             UTF8to16(param.second.data(), param.second.size()));
    }
    for (const XMPKeywordData& keyword : keywords) {
      const XMPCuePointParam encoded = KeywordCodec::Encode(keyword);
      cuePoints.emplace_back(UTF8to16(*encoded.GetKeyPtr()), UTF8to16(*encoded.GetValuePtr()));
    }
    marker->SetCuePointList(std::move(cuePoints));
  }
  return marker;
}

// The texts of a record lie scattered in the metadata's tree, seldom still
// in cache after the bulk read of the whole track: fetching those of a
// record a few places ahead lets their misses overlap. A record's cue
// entries are a block of their own, fetched further ahead.
constexpr std::size_t kTextPrefetchDistance = 4;
constexpr std::size_t kCuePrefetchDistance = 8;

// Markers read from the toolkit in one call: few enough that the tree nodes
// the read walked are still in cache when their texts are converted.
constexpr std::size_t kPartSize = 256;

void PrefetchText(const XMP_MarkerText& text) {
  if (text.ptr != nullptr) __builtin_prefetch(text.ptr);
}

void PrefetchTexts(const DMO_MarkerInfo& record) {
  PrefetchText(record.startTime);
  PrefetchText(record.duration);
  PrefetchText(record.name);
  PrefetchText(record.comment);
  PrefetchText(record.guid);
  PrefetchText(record.type);
  PrefetchText(record.location);
  PrefetchText(record.target);
  for (const XMP_MarkerCueEntry& entry : record.cuePoints) {
    PrefetchText(entry.key);
    PrefetchText(entry.value);
  }
}

bool StartsBefore(const boost::shared_ptr<Marker>& a, const boost::shared_ptr<Marker>& b) {
  return a->GetStartTime().GetTicks() < b->GetStartTime().GetTicks();
}

}  // namespace

void ReadAllMarkers(SXMPMeta& xmp, std::vector<boost::shared_ptr<Marker>>& markers) {
  // Bound as the track list would be, for the same checks and errors.
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);

  std::vector<boost::shared_ptr<Marker>> read;
  const XMP_Index count = xmp.CountArrayItems(kXMP_NS_DM, core::kTracks);
  tracks::TrackItem item;
  tracks::TrackItemScratch scratch;
  std::vector<DMO_MarkerInfo> records;
  MarkerScratch markerScratch;
  for (XMP_Index index = 1; index <= count; ++index) {
    tracks::ReadTrackFields(xmp, index, &item, &scratch);
    const Marker::UTF16String trackType = UTF8to16(item.type);
    const std::size_t first = read.size();
    // A part of the track at a time, turned into Markers while the texts
    // its records point at are still in cache.
    for (std::size_t part = 0;; part += kPartSize) {
      ReadMarkerInfoRange(xmp, kXMP_NS_DM, scratch.markersPath.c_str(), part, kPartSize, &records);
      const std::size_t recordCount = records.size();
      // Room grows by doubling, not by one part at a time.
      if (read.capacity() - read.size() < recordCount) {
        read.reserve(std::max(2 * read.capacity(), read.size() + recordCount));
      }
      for (std::size_t i = 0; i < recordCount; ++i) {
        if (i + kCuePrefetchDistance < recordCount && !records[i + kCuePrefetchDistance].cuePoints.empty()) {
          __builtin_prefetch(records[i + kCuePrefetchDistance].cuePoints.data());
        }
        if (i + kTextPrefetchDistance < recordCount) PrefetchTexts(records[i + kTextPrefetchDistance]);
        read.push_back(ToMarker(records[i], item.numerator, item.denominator, trackType, &markerScratch));
      }
      if (recordCount < kPartSize) break;
    }
    // A track keeps its markers in start order, those of equal start in the
    // order stored; markers are usually stored in that order already.
    const auto begin = read.begin() + static_cast<std::ptrdiff_t>(first);
    if (!std::is_sorted(begin, read.end(), StartsBefore)) {
      std::stable_sort(begin, read.end(), StartsBefore);
    }
  }
  if (markers.empty()) {
    markers.swap(read);
  } else {
    markers.reserve(markers.size() + read.size());
    std::move(read.begin(), read.end(), std::back_inserter(markers));
  }
}

}  // namespace qelchrono
