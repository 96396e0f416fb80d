#include "DocumentCore.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#ifdef QELCHRONO_PYTHON_HAVE_OTIO
#include <qelchrono/CollectRequest.h>
#include <qelchrono/OTIOExport.h>
#endif

#include "format/Formats.h"
#include "model/MarkerInput.h"
#include "model/MarkerRate.h"

namespace qelchrono::python {
namespace {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// The ingredient members Python sees, by their XMP names (the key is the
// list's own and is never stored).
constexpr std::pair<XMP_internalIngredient::_ingredientFieldEnum, const char*> kIngredientFields[] = {
    {XMP_internalIngredient::kIngredientField_instanceID, "instanceID"},
    {XMP_internalIngredient::kIngredientField_documentID, "documentID"},
    {XMP_internalIngredient::kIngredientField_versionID, "versionID"},
    {XMP_internalIngredient::kIngredientField_renditionClass, "renditionClass"},
    {XMP_internalIngredient::kIngredientField_renditionParams, "renditionParams"},
    {XMP_internalIngredient::kIngredientField_manager, "manager"},
    {XMP_internalIngredient::kIngredientField_managerVariant, "managerVariant"},
    {XMP_internalIngredient::kIngredientField_manageTo, "manageTo"},
    {XMP_internalIngredient::kIngredientField_manageUI, "manageUI"},
    {XMP_internalIngredient::kIngredientField_fromPart, "fromPart"},
    {XMP_internalIngredient::kIngredientField_toPart, "toPart"},
    {XMP_internalIngredient::kIngredientField_partMapping, "partMapping"},
    {XMP_internalIngredient::kIngredientField_linkForm, "linkForm"},
    {XMP_internalIngredient::kIngredientField_linkCategory, "linkCategory"},
    {XMP_internalIngredient::kIngredientField_filePath, "filePath"},
    {XMP_internalIngredient::kIngredientField_alternatePaths, "alternatePaths"},
    {XMP_internalIngredient::kIngredientField_lastModifyDate, "lastModifyDate"},
    {XMP_internalIngredient::kIngredientField_placedXResolution, "placedXResolution"},
    {XMP_internalIngredient::kIngredientField_placedYResolution, "placedYResolution"},
    {XMP_internalIngredient::kIngredientField_placedResolutionUnit, "placedResolutionUnit"},
    {XMP_internalIngredient::kIngredientField_maskMarkers, "maskMarkers"},
};

std::optional<std::string> Property(const SXMPMeta& meta, const char* schema, const char* name) {
  std::string value;
  if (!meta.GetProperty(schema, name, &value, nullptr)) return std::nullopt;
  return value;
}

// A marker record passes unless a type list is given that lacks its type
// (its own, else its track's: a track's type stands for its markers' when
// they have none); document and ingredient reports always pass.
bool PassesTypes(const XMPTemporalMetadataInfo& info, const CollectQuery& query) {
  if (!query.filterTypes || info.GetInfoForm() != XMPTemporalMetadataInfo::kInfoForm_MarkerReportback) return true;
  const std::string* type = info.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_MarkerType);
  if (!type || type->empty()) type = info.GetMarkerFieldPtr(XMPTemporalMetadataInfo::kInfoField_ReportedTrackType);
  return std::find(query.markerTypes.begin(), query.markerTypes.end(), *type) != query.markerTypes.end();
}

}  // namespace

PartTimes ParsePartWithRates(const std::string& part) {
  PartTimes times;
  XMPDocOpsTemporal::ParsePart(part.c_str(), &times.start, &times.startRateNumerator, &times.startRateDenominator,
                               &times.duration, &times.durationRateNumerator, &times.durationRateDenominator,
                               XMPDocOpsTemporal::kTimeUnspecified, &times.path);
  return times;
}

DocumentCore::DocumentCore(tool::XmpInput source) : m_meta(source.meta) {
  source.meta = SXMPMeta();  // the document's metadata is m_meta alone
  m_source = std::move(source);
}

std::optional<std::string> DocumentCore::Title() const {
  ReadLock lock(m_lock);
  std::string language, title;
  if (!m_meta.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", &language, &title, nullptr))
    return std::nullopt;
  return title;
}

std::optional<std::string> DocumentCore::InstanceID() const {
  ReadLock lock(m_lock);
  return Property(m_meta, kXMP_NS_XMP_MM, "InstanceID");
}

std::string DocumentCore::MarkersJson() const {
  ReadLock lock(m_lock);
  tool::MarkerList markers;
  // ReadAllMarkers shares the metadata through a temporary document and
  // changes nothing in it.
  ReadAllMarkers(const_cast<SXMPMeta&>(m_meta), markers);
  return tool::FormatMarkersJson(markers);
}

std::vector<TrackSummary> DocumentCore::Tracks(std::string* markersJson) const {
  ReadLock lock(m_lock);
  std::vector<TrackSummary> tracks;
  SXMPMeta shared(m_meta);
  XMPDocOpsTemporal document;
  document.OpenXMP(&shared, "", 0);
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) {
    TrackSummary track;
    it->GetTrackName(&track.name);
    it->GetTrackType(&track.type);
    track.rateNumerator = it->GetFrameRateNumerator();
    track.rateDenominator = it->GetFrameRateDenominator();
    track.markerCount = it->GetMarkers().size();
    tracks.push_back(std::move(track));
  }
  tool::MarkerList markers;
  ReadAllMarkers(shared, markers);
  *markersJson = tool::FormatMarkersJson(markers);
  return tracks;
}

std::vector<IngredientSummary> DocumentCore::Ingredients() const {
  ReadLock lock(m_lock);
  std::vector<IngredientSummary> ingredients;
  SXMPMeta shared(m_meta);
  XMPDocOpsTemporal document;
  document.OpenXMP(&shared, "", 0);
  for (auto it = document.IngredientListIteratorBegin(); it != document.IngredientListIteratorEnd(); ++it) {
    const XMP_internalIngredient& record = it->second;
    IngredientSummary summary;
    for (const auto& [field, name] : kIngredientFields) {
      const std::string* value = record.GetIngredientFieldPtr(field);
      summary.fields.emplace_back(name, value ? *value : std::string());
    }
    summary.from = ParsePartWithRates(record.m_fromPart);
    summary.to = ParsePartWithRates(record.m_toPart);
    ingredients.push_back(std::move(summary));
  }
  return ingredients;
}

std::vector<std::string> DocumentCore::CollectJson(const CollectQuery& query) const {
  ReadLock lock(m_lock);
  XMPTemporalMetadataCollector collector(query.options, m_meta, query.start, query.duration);
  std::vector<std::string> records;
  records.reserve(collector.GetXMPTemporalMetadataInfoCollection().size());
  for (const auto& [key, info] : collector.GetXMPTemporalMetadataInfoCollection()) {
    if (!PassesTypes(info, query)) continue;
    CollectedRecordJSON::AppendObject(records.emplace_back(), key, info);
  }
  return records;
}

std::string DocumentCore::OtioJson(const CollectQuery& query) const {
#ifdef QELCHRONO_PYTHON_HAVE_OTIO
  ReadLock lock(m_lock);
  CollectRequest request;
  request.start = query.start;
  request.duration = query.duration;
  request.options = query.options;
  if (query.filterTypes) request.markerTypes = {query.markerTypes.begin(), query.markerTypes.end()};
  // An empty list keeps every marker in the request, and none in collect():
  // the same "none" is asked for by collecting no markers at all.
  if (query.filterTypes && query.markerTypes.empty())
    request.options &= ~static_cast<XMP_OptionBits>(XMPTemporalMetadataCollector::kCollectBaseDocumentMarkers |
                                                    XMPTemporalMetadataCollector::kCollectNestedMarkers);
  return OTIOExport::Write(m_meta, request);
#else
  (void)query;
  throw std::logic_error("this build of qelchrono has no OpenTimelineIO export");
#endif
}

std::string DocumentCore::SidecarText() const {
  ReadLock lock(m_lock);
  return SerializeSidecar(m_meta);
}

SXMPMeta DocumentCore::Snapshot() const {
  ReadLock lock(m_lock);
  return m_meta.Clone(0);
}

void DocumentCore::SetMarkers(const std::string& markerJson, std::int64_t rateNumerator,
                              std::int64_t rateDenominator) {
  tool::MarkerList markers = tool::ParseMarkerList(markerJson, "markers");
  WriteLock lock(m_lock);
  if (rateNumerator == 0 && rateDenominator == 0) {
    // No rate named: the tool's rule for `markers set`.
    const tool::FrameRate rate = tool::DefaultMarkerRate(m_meta, markers);
    rateNumerator = rate.numerator;
    rateDenominator = rate.denominator;
  }
  WriteAllMarkers(markers, m_meta, rateNumerator, rateDenominator);
}

void DocumentCore::AddIngredient(const SXMPMeta& child, const IngredientPlacement& placement) {
  WriteLock lock(m_lock);
  XMPDocOpsTemporal document;
  document.OpenXMP(&m_meta, "", 0);
  document.AddIngredientXMPTemporal(
      child, placement.toStart.ticks, placement.toStart.rateNumerator, placement.toStart.rateDenominator,
      placement.toDuration.ticks, placement.toDuration.rateNumerator, placement.toDuration.rateDenominator,
      placement.fromStart.ticks, placement.fromStart.rateNumerator, placement.fromStart.rateDenominator,
      placement.fromDuration.ticks, placement.fromDuration.rateNumerator, placement.fromDuration.rateDenominator,
      placement.filePath.c_str(), placement.lastModifyDate.empty() ? nullptr : placement.lastModifyDate.c_str(),
      placement.reversed ? "linear-reversed" : "linear", placement.mask, placement.nested);
  document.PrepareForSave("", 0);
}

bool DocumentCore::RemoveIngredient(std::size_t index, std::size_t* count) {
  WriteLock lock(m_lock);
  XMPDocOpsTemporal document;
  document.OpenXMP(&m_meta, "", 0);
  *count = static_cast<std::size_t>(
      std::distance(document.IngredientListIteratorBegin(), document.IngredientListIteratorEnd()));
  if (index >= *count) return false;
  document.RemoveIngredient(static_cast<int>(index) + 1);
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
  return true;
}

void DocumentCore::Save(const std::string& path) {
  ReadLock lock(m_lock);
  WriteDocument(m_source, m_meta, path);
}

}  // namespace qelchrono::python
