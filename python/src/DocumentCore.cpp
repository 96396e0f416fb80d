/*
 * Gives Python locked access to one document: queries take m_lock shared, and edits of the
 * metadata take it exclusively. Since a shared_mutex is not recursive, a method that holds the
 * lock calls the free helpers rather than another locking method. Track and ingredient access
 * opens a temporary XMPDocOpsTemporal on the document's metadata; edits finish with
 * PrepareForSave, while queries leave it out. Two results reach beyond their own call: SetMarkers
 * leaves a flag that Save acts on, and the order listed by Ingredients defines the index that
 * RemoveIngredient takes.
 */
#include "DocumentCore.h"

#include <qelchrono/NativeChapters.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <qelchrono/IngredientOrder.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#ifdef QELCHRONO_PYTHON_HAVE_OTIO
#include <qelchrono/OTIOExport.h>
#endif

#include "Errors.h"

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

// An absent property gives nullopt, while one that is present but empty gives an empty string.
std::optional<std::string> Property(const SXMPMeta& meta, const char* schema, const char* name) {
  std::string value;
  if (!meta.GetProperty(schema, name, &value, nullptr)) return std::nullopt;
  return value;
}

}  // namespace

// Works on the text alone and takes no lock, so Ingredients can call it while holding its own.
PartTimes ParsePartWithRates(const std::string& part) {
  PartTimes times;
  XMPDocOpsTemporal::ParsePart(part.c_str(), &times.start, &times.startRateNumerator, &times.startRateDenominator,
                               &times.duration, &times.durationRateNumerator, &times.durationRateDenominator,
                               XMPDocOpsTemporal::kTimeUnspecified, &times.path);
  return times;
}

std::optional<std::string> DocumentCore::Title() const {
  ReadLock lock(m_lock);
  std::string language, title;
  // Asks for the x-default item without naming a generic language. The language of the item that
  // was chosen is received but not passed on.
  if (!m_document.Meta().GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", &language, &title, nullptr))
    return std::nullopt;
  return title;
}

std::optional<std::string> DocumentCore::InstanceID() const {
  ReadLock lock(m_lock);
  return Property(m_document.Meta(), kXMP_NS_XMP_MM, "InstanceID");
}

std::vector<boost::shared_ptr<Marker>> DocumentCore::Markers() const {
  ReadLock lock(m_lock);
  std::vector<boost::shared_ptr<Marker>> markers;
  // ReadAllMarkers shares the metadata through a temporary document and
  // changes nothing in it.
  ReadAllMarkers(const_cast<SXMPMeta&>(m_document.Meta()), markers);
  return markers;
}

// Returns the tracks and fills markers under one lock, so both describe the same state of the
// document. The markers pointer must not be null.
std::vector<TrackSummary> DocumentCore::Tracks(std::vector<boost::shared_ptr<Marker>>* markers) const {
  ReadLock lock(m_lock);
  std::vector<TrackSummary> tracks;
  // Copying an SXMPMeta makes another handle to the same tree, not a second tree. It supplies the
  // non-const object that OpenXMP takes, but nothing may be changed through it under a read lock.
  SXMPMeta shared(m_document.Meta());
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
  // Calls the reader directly, because Markers() would lock m_lock a second time on this thread.
  ReadAllMarkers(shared, *markers);
  return tracks;
}

// The lock is needed although only text is parsed, since the timecode rates come from the
// document.
TimeValue DocumentCore::ParseTime(const std::string& text) const {
  ReadLock lock(m_lock);
  return ParseTimeText(text, m_document.TimecodeRates());
}

std::vector<IngredientSummary> DocumentCore::Ingredients() const {
  ReadLock lock(m_lock);
  std::vector<IngredientSummary> ingredients;
  SXMPMeta shared(m_document.Meta());
  XMPDocOpsTemporal document;
  document.OpenXMP(&shared, "", 0);
  // RemoveIngredient builds its list with the same function; using another order here would make
  // Python's indexes remove the wrong ingredient.
  for (const auto& it : IngredientsInPlacementOrder(document)) {
    const XMP_internalIngredient& record = it->second;
    IngredientSummary summary;
    for (const auto& [field, name] : kIngredientFields) {
      const std::string* value = record.GetIngredientFieldPtr(field);
      // A missing field is listed with an empty string, so each summary has the same names in the
      // same order. Python cannot tell a missing field from an empty one.
      summary.fields.emplace_back(name, value ? *value : std::string());
    }
    // The part texts are also in the fields as stored; these are the same parts split into start,
    // duration and rates.
    summary.from = ParsePartWithRates(record.m_fromPart);
    summary.to = ParsePartWithRates(record.m_toPart);
    ingredients.push_back(std::move(summary));
  }
  return ingredients;
}

std::vector<CollectedRecord> DocumentCore::Collect(const CollectRequest& request) const {
  ReadLock lock(m_lock);
  Collection records = request.Collect(m_document.Meta());
  std::vector<CollectedRecord> result;
  result.reserve(records.size());
  // The records belong to this call, so their contents are moved out; the key is copied.
  for (auto& [key, info] : records) result.push_back(CollectedRecord{key, std::move(info)});
  return result;
}

// Without the OTIO build option the method still exists but throws logic_error, so callers find
// out at run time.
std::string DocumentCore::OtioJson(const CollectRequest& request) const {
#ifdef QELCHRONO_PYTHON_HAVE_OTIO
  ReadLock lock(m_lock);
  return OTIOExport::Write(m_document.Meta(), request, m_document.OTIOOptions());
#else
  (void)request;
  throw std::logic_error("this build of qelchrono has no OpenTimelineIO export");
#endif
}

std::string DocumentCore::SidecarText() const {
  ReadLock lock(m_lock);
  return m_document.SidecarText();
}

SXMPMeta DocumentCore::Snapshot() const {
  ReadLock lock(m_lock);
  // Clone makes a separate tree, which the caller may use after the lock is released. Returning
  // Meta() itself would share the live one.
  return m_document.Meta().Clone(0);
}

void DocumentCore::SetMarkers(const MarkerListInput& markers, std::optional<FrameRate> rate, bool nativeChapters) {
  WriteLock lock(m_lock);
  MarkerWriteRates rates;
  rates.rate = rate;
  // The media's own rate goes along separately from the caller's rate, which may be absent.
  rates.mediaRate = m_document.MediaRate();
  WriteMarkerList(m_document.Meta(), markers, rates);
  // Nothing is written to a file here; Save reads this flag later. It is set last, so if writing
  // the markers throws, the earlier choice stays.
  m_writeNativeChapters = nativeChapters;
}

std::vector<qelmedia::NativeChapter> DocumentCore::NativeChapters() const {
  ReadLock lock(m_lock);
  // These are the chapters m_document holds, not the ones Save derives from the current metadata.
  return m_document.NativeChapters().chapters;
}

void DocumentCore::AddIngredient(const SXMPMeta& child, IngredientPlacement placement) {
  WriteLock lock(m_lock);
  XMPDocOpsTemporal document;
  // Opened on the live metadata rather than on a clone, so the new ingredient ends up in the
  // document itself.
  document.OpenXMP(&m_document.Meta(), "", 0);
  // The placement in the parent (to) comes before the range in the child (from), each as ticks,
  // rate numerator and rate denominator. The arguments are positional, so swapped groups could
  // still compile. An empty modify date is passed as null.
  document.AddIngredientXMPTemporal(
      child, placement.toStart.ticks, placement.toStart.rateNumerator, placement.toStart.rateDenominator,
      placement.toDuration.ticks, placement.toDuration.rateNumerator, placement.toDuration.rateDenominator,
      placement.fromStart.ticks, placement.fromStart.rateNumerator, placement.fromStart.rateDenominator,
      placement.fromDuration.ticks, placement.fromDuration.rateNumerator, placement.fromDuration.rateDenominator,
      placement.filePath.c_str(), placement.lastModifyDate.empty() ? nullptr : placement.lastModifyDate.c_str(),
      placement.reversed ? "linear-reversed" : "linear", placement.mask, placement.nested);
  document.PrepareForSave("", 0);
}

// Fills count even when it returns false, so the caller can name the valid range. With three
// ingredients, index 2 is the last; index 3 returns false with count 3 and leaves the metadata
// unchanged.
bool DocumentCore::RemoveIngredient(std::size_t index, std::size_t* count) {
  WriteLock lock(m_lock);
  XMPDocOpsTemporal document;
  document.OpenXMP(&m_document.Meta(), "", 0);
  // The list is rebuilt under the write lock, so the index applies to the ingredients as they are
  // now, which may differ from an earlier listing.
  const auto order = IngredientsInPlacementOrder(document);  // as Ingredients() lists them
  *count = order.size();
  if (index >= *count) return false;
  document.RemoveIngredient(order[index]);
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
  return true;
}

// An empty path means writing back to the file the document came from. Only then are the two
// checks below made; a path that was given goes straight to m_document.Save.
void DocumentCore::Save(const std::string& path) {
  ReadLock lock(m_lock);
  std::string target = path;
  if (target.empty()) {
    if (!m_document.IsFile()) throw std::invalid_argument(m_document.DisplayName() + ": the document was not read from a file: give a path");
    if (!m_document.IsSidecar() && !m_document.IsWritableMedia())
      throw std::invalid_argument(m_document.Path() + ": XMP cannot be written into a file of this kind: give a path "
                                                      "(a sidecar)");
    target = m_document.Path();
  }
  // The chapters are worked out at this point from the metadata as it stands, so edits made after
  // SetMarkers are taken into account. Without the flag, Save is called with no chapter argument.
  if (m_writeNativeChapters)
    return m_document.Save(target, DocumentChapters(m_document.Meta(), m_document.MediaDurationTicks()));
  m_document.Save(target);
}

}  // namespace qelchrono::python
