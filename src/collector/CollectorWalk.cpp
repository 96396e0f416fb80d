// The walk over the top document and its ingredients: entering documents,
// visit keys and the step from a document to each of its ingredients.
// Report records and markers are in CollectorRecords.cpp.

#include "collector/CollectorWalk.h"

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <utility>

#include "collector/TimeMapping.h"
#include "core/CompositionNames.h"

namespace qelchrono {

using collector::DocumentVisit;

namespace {

// The top document's visit key is its instance ID with this suffix.
constexpr const char kNoQualifierSuffix[] = "/-noqualifier-";

constexpr unsigned char kDescendingOptions =
    XMPTemporalMetadataCollector::kCollectComponentReports | XMPTemporalMetadataCollector::kCollectNestedMarkers;
constexpr unsigned char kMarkerOptions =
    XMPTemporalMetadataCollector::kCollectBaseDocumentMarkers | XMPTemporalMetadataCollector::kCollectNestedMarkers;

// The visit key of a nested document: the ingredient's from part, its to
// part on the top time line and the part of that inside the holder's
// window, each a part string under the previous.
std::string VisitQualifier(const std::string& id, const Placement& onTop, std::int64_t toEndOnTop,
                           const TickSpan& holderWindow) {
  const std::int64_t toStart = onTop.To().start;
  const TickSpan toSpan = TickSpan::Ordered(toStart, toEndOnTop);
  const std::int64_t insideStart = std::max(toSpan.lo, holderWindow.lo);
  const std::int64_t insideEnd = std::min(toSpan.hi, holderWindow.hi);
  std::string fromPart;
  XMPDocOpsTemporal::CreatePartString(&fromPart, onTop.From().start, 0, 0, onTop.From().duration, 0, 0,
                                      kTickUnspecified, id.c_str());
  std::string toPart;
  XMPDocOpsTemporal::CreatePartString(&toPart, toStart, 0, 0, ticks::SaturatingSubtract(toEndOnTop, toStart), 0, 0,
                                      kTickUnspecified, fromPart.c_str());
  std::string qualifier;
  XMPDocOpsTemporal::CreatePartString(&qualifier, insideStart, 0, 0,
                                      ticks::SaturatingSubtract(insideEnd, insideStart), 0, 0, kTickUnspecified,
                                      toPart.c_str());
  return qualifier;
}

}  // namespace

XMPTemporalMetadataCollector::Walk::Walk(XMPTemporalMetadataCollector* collector, const SXMPMeta& xmp)
    : m_collector(*collector),
      m_xmp(xmp),
      m_graph(xmp, "Composition too large: too many nested document visits") {}

void XMPTemporalMetadataCollector::Walk::Run(unsigned char options, std::int64_t startTime, std::int64_t duration) {
  DocumentVisit top;
  const TickRange requested{startTime, duration};
  top.placement = Placement(requested, requested, 1.0);
  top.window = collector::WindowFromStartAndDuration(startTime, duration);
  top.options = options;
  if (!Enter(&top)) {
    return;
  }
  const std::string topID = top.instanceID;
  m_graph.Walk(topID, std::move(top), [this](const core::IngredientRecord& record, const DocumentVisit& holder) {
    return Ingredient(record, holder);
  });
}

bool XMPTemporalMetadataCollector::Walk::Enter(DocumentVisit* visit) {
  if (visit->IsTop()) {
    visit->instanceID.clear();
    m_xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &visit->instanceID, nullptr);
  }
  // A nested document's instance ID is the one its pantry entry was found
  // under, read from that entry's own InstanceID field: no need to read it
  // again.

  visit->dstEnd = visit->placement.MappedEnd();
  visit->ownRange = TickSpan::Between(visit->DstStart(), visit->dstEnd);

  if ((visit->options & kCollectDAGOpt) != 0) {
    std::string key = visit->qualifier.empty() ? visit->instanceID + kNoQualifierSuffix
                                               : std::move(visit->qualifier);
    if (!m_collector.m_visitedKeys.insert(std::move(key)).second) {
      return false;
    }
  }
  visit->qualifier.clear();

  Report(*visit);
  if ((visit->options & (visit->IsTop() ? kCollectBaseDocumentMarkers : kCollectNestedMarkers)) != 0) {
    CollectMarkers(*visit);
  }
  return true;
}

std::optional<core::Descent<DocumentVisit>> XMPTemporalMetadataCollector::Walk::Ingredient(
    const core::IngredientRecord& record, const DocumentVisit& holder) {
  std::string id = m_graph.RecordField(record.path, core::kIngredientInstanceID);
  if (id.empty()) {
    return std::nullopt;
  }
  const std::string* pantryItemPath = m_graph.FindPantryItem(id);
  if (pantryItemPath == nullptr) {
    return std::nullopt;
  }

  m_graph.ReadRecordField(record.path, core::kFromPart, &m_partText);
  const TickRange fromPart = ParsePartTimes(m_partText);
  m_graph.ReadRecordField(record.path, core::kToPart, &m_partText);
  const TickRange toPart = ParsePartTimes(m_partText);
  m_graph.ReadRecordField(record.path, core::kPartMapping, &m_partMapping);

  // A masked ingredient hides its markers and those of everything below it.
  unsigned char childOptions = holder.options;
  if ((holder.options & kCollectIgnoreMaskMarkers) == 0) {
    m_graph.ReadRecordField(record.path, core::kMaskMarkers, &m_mask);
    if (m_mask == core::kMaskAll) {
      childOptions = static_cast<unsigned char>(childOptions & ~kMarkerOptions);
    }
  }

  const Placement inHolder =
      Placement::FromParts(fromPart, toPart, m_partMapping == core::kMappingLinearReversed);
  const Placement onTop = holder.placement.AppliedTo(inHolder);
  // An ingredient outside the holder's range or outside the window adds
  // nothing: the same strict tests as for markers.
  const TickSpan span = TickSpan::Between(onTop.To().start, onTop.MappedEnd());
  if (!span.Overlaps(holder.ownRange) || !span.Overlaps(holder.window) ||
      (childOptions & kDescendingOptions) == 0) {
    return std::nullopt;
  }
  // A document already on the current path would lead round the same cycle
  // for ever: it adds nothing there, not even a visit key.
  if (m_graph.IsOnPath(id)) {
    return std::nullopt;
  }
  m_graph.ChargeVisit();

  DocumentVisit child;
  child.placement = onTop;
  // The part of the holder's window the ingredient covers, handed on as a
  // start and a duration like every window.
  const std::int64_t windowStart = std::max(span.lo, holder.window.lo);
  const std::int64_t windowEnd = std::min(span.hi, holder.window.hi);
  child.window =
      collector::WindowFromStartAndDuration(windowStart, ticks::SaturatingSubtract(windowEnd, windowStart));
  child.options = childOptions;
  child.depth = holder.depth + 1;
  child.pantryItemPath = pantryItemPath;
  if ((childOptions & kCollectDAGOpt) != 0) {
    const std::int64_t toEndOnTop =
        holder.placement.AppliedTo(ticks::SaturatingAdd(inHolder.To().start, inHolder.To().duration));
    child.qualifier = VisitQualifier(id, onTop, toEndOnTop, holder.window);
  }
  child.instanceID = id;
  if (!Enter(&child)) {
    return std::nullopt;
  }
  return core::Descent<DocumentVisit>{std::move(id), pantryItemPath, std::move(child)};
}

}  // namespace qelchrono
