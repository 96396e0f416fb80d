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

// One record of a track at trackNumerator/trackDenominator whose type is
// trackType, as a Marker.
boost::shared_ptr<Marker> ToMarker(DMO_MarkerInfo& record, std::int64_t trackNumerator,
                                   std::int64_t trackDenominator, const Marker::UTF16String& trackType) {
  // Parameters are kept as views into the metadata until the times have been
  // read without error; keywords are decoded as the track reader does and
  // written back in their encoded form, after the parameters.
  std::vector<std::pair<std::string_view, std::string_view>> params;
  std::vector<XMPKeywordData> keywords;
  params.reserve(record.cuePoints.size());
  const std::string_view guidText = tracks::DecodeCuePoints(
      record, [&params](std::string_view key, std::string_view value) { params.emplace_back(key, value); },
      [&keywords](XMPKeywordData&& keyword) { keywords.push_back(std::move(keyword)); });
  tracks::RecordTimes times = tracks::DecodeTimes(record, trackNumerator, trackDenominator);
  tracks::ForwardSpan(&times.start, &times.duration);

  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>(std::string(guidText));
  // A marker written by WriteAllMarkers carries its GUID's text as identifier:
  // give it that GUID back rather than the new one Marker made up.
  qelcore::utility::Guid guid;
  if (qelcore::utility::Guid::FromUTF8String(marker->GetMarkerIDRef(), &guid)) {
    marker->SetGuid(guid);
  }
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
  for (XMP_Index index = 1; index <= count; ++index) {
    tracks::ReadTrackItem(xmp, index, &item, &records, &scratch);
    const Marker::UTF16String trackType = UTF8to16(item.type);
    read.reserve(read.size() + records.size());
    const std::size_t first = read.size();
    for (DMO_MarkerInfo& record : records) {
      read.push_back(ToMarker(record, item.numerator, item.denominator, trackType));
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
