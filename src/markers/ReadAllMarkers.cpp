// All markers of a metadata object as Marker records.

#include <qelchrono/MarkerIO.h>

#include <string>

#include <boost/make_shared.hpp>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "records/KeywordCodec.h"

namespace qelchrono {

namespace {

using qelcore::utility::UTF8to16;

Marker::UTF16String Field(const XMPTemporalMetadataInfo& info, XMPTemporalMetadataInfo::_infoFieldEnum field) {
  // Most markers leave most texts empty: those need no conversion.
  const std::string* text = info.GetMarkerFieldPtr(field);
  return text->empty() ? Marker::UTF16String() : UTF8to16(text->data(), text->size());
}

boost::shared_ptr<Marker> ToMarker(const XMPTemporalMetadataInfo& info, const Marker::UTF16String& trackType) {
  typedef XMPTemporalMetadataInfo Info;
  const std::string& markerID = *info.GetMarkerFieldPtr(Info::kInfoField_MarkerID);
  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>(markerID);
  // A marker written by WriteAllMarkers carries its GUID's text as identifier:
  // give it that GUID back rather than the new one Marker made up.
  qelcore::utility::Guid guid;
  if (qelcore::utility::Guid::FromUTF8String(markerID, &guid)) {
    marker->SetGuid(guid);
  }
  marker->SetStartTime(qelmediatypes::TickTime(info.GetStartTime()));
  marker->SetDuration(qelmediatypes::TickTime(info.GetDuration()));
  const std::string& type = *info.GetMarkerFieldPtr(Info::kInfoField_MarkerType);
  marker->SetType(type.empty() ? trackType : UTF8to16(type));
  marker->SetName(Field(info, Info::kInfoField_Name));
  marker->SetComment(Field(info, Info::kInfoField_Comment));
  marker->SetLocation(Field(info, Info::kInfoField_Location));
  marker->SetTarget(Field(info, Info::kInfoField_Target));
  marker->SetCuePointType(Field(info, Info::kInfoField_CuePointType));
  marker->SetSpeaker(Field(info, Info::kInfoField_Speaker));
  marker->SetProbability(Field(info, Info::kInfoField_Probability));
  marker->SetExtension(info.GetExtension());

  const std::vector<XMPCuePointParam>& params = info.GetCuePointParamList();
  const std::vector<XMPKeywordData>& keywords = info.GetKeywords();
  if (!params.empty() || !keywords.empty()) {
    std::vector<CustomMarkerParam> cuePoints;
    cuePoints.reserve(params.size() + keywords.size());
    for (const XMPCuePointParam& param : params) {
      cuePoints.emplace_back(UTF8to16(*param.GetKeyPtr()), UTF8to16(*param.GetValuePtr()));
    }
    for (const XMPKeywordData& keyword : keywords) {
      const XMPCuePointParam encoded = KeywordCodec::Encode(keyword);
      cuePoints.emplace_back(UTF8to16(*encoded.GetKeyPtr()), UTF8to16(*encoded.GetValuePtr()));
    }
    marker->SetCuePointList(std::move(cuePoints));
  }
  return marker;
}

}  // namespace

void ReadAllMarkers(SXMPMeta& xmp, std::vector<boost::shared_ptr<Marker>>& markers) {
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);
  std::size_t total = markers.size();
  for (auto track = document.TrackListIteratorBegin(); track != document.TrackListIteratorEnd(); ++track) {
    total += track->GetMarkers().size();
  }
  markers.reserve(total);
  std::string trackType;
  for (auto track = document.TrackListIteratorBegin(); track != document.TrackListIteratorEnd(); ++track) {
    track->GetTrackType(&trackType);
    const Marker::UTF16String trackType16 = UTF8to16(trackType);
    for (const auto& startAndInfo : track->GetMarkers()) {
      markers.push_back(ToMarker(startAndInfo.second, trackType16));
    }
  }
}

}  // namespace qelchrono
