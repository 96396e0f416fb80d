// The walk over the top document and its ingredients: entering documents,
// the pantry map, visit keys and the step from a document to each of its
// ingredients. Report records and markers are in CollectorRecords.cpp.

#include "collector/CollectorWalk.h"

#include <qelchrono/XMPDocOpsTemporal.h>

#include <algorithm>
#include <utility>

#include "collector/CollectorNames.h"

namespace qelchrono {

using collector::DocumentVisit;
using collector::IngredientParts;
using collector::IngredientPlacement;
using collector::kUnspecified;

namespace {

constexpr unsigned char kDescendingOptions =
    XMPTemporalMetadataCollector::kCollectComponentReports | XMPTemporalMetadataCollector::kCollectNestedMarkers;
constexpr unsigned char kMarkerOptions =
    XMPTemporalMetadataCollector::kCollectBaseDocumentMarkers | XMPTemporalMetadataCollector::kCollectNestedMarkers;

// A "fromPart" or "toPart" text as start and duration; its path is of no
// use here. An absent part is 0 with an unspecified duration.
void ParsePartTimes(const std::string& text, std::int64_t* start, std::int64_t* duration, std::string* pathBuffer) {
  *start = 0;
  *duration = kUnspecified;
  if (text.empty()) {
    return;
  }
  std::int64_t startNumerator = 1;
  std::int64_t startDenominator = 1;
  std::int64_t durationNumerator = 1;
  std::int64_t durationDenominator = 1;
  XMPDocOpsTemporal::ParsePart(text.c_str(), start, &startNumerator, &startDenominator, duration,
                               &durationNumerator, &durationDenominator, kUnspecified, pathBuffer);
}

// The visit key of a nested document reached through ingredient `id`: the
// ingredient's from part, its to part on the top time line and the part of
// that inside the holder's window, each a part string under the previous.
std::string VisitQualifier(const std::string& id, const IngredientPlacement& placement,
                           const collector::TickWindow& holderWindow) {
  const std::int64_t toStart = placement.mapping.dstStart;
  const std::int64_t toEnd = placement.toEndOnTop;
  const std::int64_t a = std::max(std::min(toStart, toEnd), holderWindow.start);
  const std::int64_t b = std::min(std::max(toStart, toEnd), holderWindow.end);
  std::string fromPart;
  XMPDocOpsTemporal::CreatePartString(&fromPart, placement.parts.fromStart, 0, 0, placement.parts.fromDuration, 0,
                                      0, kUnspecified, id.c_str());
  std::string toPart;
  XMPDocOpsTemporal::CreatePartString(&toPart, toStart, 0, 0, ticks::SaturatingSubtract(toEnd, toStart), 0, 0,
                                      kUnspecified, fromPart.c_str());
  std::string qualifier;
  XMPDocOpsTemporal::CreatePartString(&qualifier, a, 0, 0, ticks::SaturatingSubtract(b, a), 0, 0, kUnspecified,
                                      toPart.c_str());
  return qualifier;
}

}  // namespace

XMPTemporalMetadataCollector::Walk::Walk(XMPTemporalMetadataCollector* collector, const SXMPMeta& xmp)
    : m_collector(*collector), m_xmp(xmp) {}

void XMPTemporalMetadataCollector::Walk::Run(unsigned char options, std::int64_t startTime, std::int64_t duration) {
  DocumentVisit top;
  top.mapping = collector::DocumentMapping{startTime, startTime, duration, 1.0};
  top.window = collector::TickWindow::FromStartAndDuration(startTime, duration);
  top.options = options;
  if (!Enter(&top)) {
    return;
  }
  m_idsOnPath.insert(top.instanceID);
  m_path.push_back(std::move(top));

  while (!m_path.empty()) {
    DocumentVisit& holder = m_path.back();
    if (holder.nextIngredient > holder.ingredientCount) {
      m_idsOnPath.erase(holder.instanceID);
      m_path.pop_back();
      continue;
    }
    std::optional<DocumentVisit> child = NextIngredient(&holder);
    // holder may dangle from here on: the push below can move the stack.
    if (child && ++m_nestedVisits > NestedVisitLimit()) {
      // A pantry whose documents list the same ingredients several times
      // over (a diamond) has exponentially many paths: refuse it rather than
      // walk for days.
      throw XMP_Error(kXMPErr_BadXMP, "Composition too large: too many nested document visits");
    }
    if (child && Enter(&*child)) {
      m_idsOnPath.insert(child->instanceID);
      m_path.push_back(std::move(*child));
    }
  }
}

std::uint64_t XMPTemporalMetadataCollector::Walk::NestedVisitLimit() const {
  return kNestedDocumentVisitBase + kNestedDocumentVisitsPerPantryItem * m_collector.m_pantryPaths.size();
}

bool XMPTemporalMetadataCollector::Walk::Enter(DocumentVisit* visit) {
  if (visit->IsTop()) {
    visit->instanceID.clear();
    m_xmp.GetProperty(kXMP_NS_XMP_MM, collector::kInstanceID, &visit->instanceID, nullptr);
    BuildPantryMap();
  }
  // A nested document's instance ID is the one its pantry entry was found
  // under, read from that entry's own InstanceID field: no need to read it
  // again.

  visit->dstEnd = visit->mapping.DstEnd();
  visit->ownRange = collector::TickSpan::Between(visit->mapping.dstStart, visit->dstEnd);

  if ((visit->options & kCollectDAGOpt) != 0) {
    std::string key = visit->qualifier.empty() ? visit->instanceID + collector::kNoQualifierSuffix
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

  if (visit->IsTop()) {
    visit->ingredientsPath = collector::kIngredients;
  } else {
    SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, visit->pantryPath.c_str(), kXMP_NS_XMP_MM,
                                      collector::kIngredients, &visit->ingredientsPath);
  }
  visit->ingredientCount = m_xmp.CountArrayItems(kXMP_NS_XMP_MM, visit->ingredientsPath.c_str());
  visit->nextIngredient = 1;
  return true;
}

void XMPTemporalMetadataCollector::Walk::BuildPantryMap() {
  const XMP_Index count = m_xmp.CountArrayItems(kXMP_NS_XMP_MM, collector::kPantry);
  std::string path;
  std::string id;
  for (XMP_Index index = 1; index <= count; ++index) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, collector::kPantry, index, &path);
    ReadField(kXMP_NS_XMP_MM, path, kXMP_NS_XMP_MM, collector::kInstanceID, &id);
    // An ID met again keeps its first entry.
    m_collector.m_pantryPaths.emplace(id, path);
  }
}

std::optional<DocumentVisit> XMPTemporalMetadataCollector::Walk::NextIngredient(DocumentVisit* holder) {
  const XMP_Index index = holder->nextIngredient++;
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, holder->ingredientsPath.c_str(), index, &m_ingredientPath);

  std::string id;
  ReadField(kXMP_NS_XMP_MM, m_ingredientPath, kXMP_NS_XMP_ResourceRef, collector::kIngredientInstanceID, &id);
  if (id.empty()) {
    return std::nullopt;
  }
  const auto pantryEntry = m_collector.m_pantryPaths.find(id);
  if (pantryEntry == m_collector.m_pantryPaths.end()) {
    return std::nullopt;
  }

  IngredientParts parts;
  ReadField(kXMP_NS_XMP_MM, m_ingredientPath, kXMP_NS_XMP_ResourceRef, collector::kFromPart, &m_partText);
  ParsePartTimes(m_partText, &parts.fromStart, &parts.fromDuration, &m_partPath);
  ReadField(kXMP_NS_XMP_MM, m_ingredientPath, kXMP_NS_XMP_ResourceRef, collector::kToPart, &m_partText);
  ParsePartTimes(m_partText, &parts.toStart, &parts.toDuration, &m_partPath);
  ReadField(kXMP_NS_XMP_MM, m_ingredientPath, kXMP_NS_XMP_ResourceRef, collector::kPartMapping, &m_partMapping);

  // A masked ingredient hides its markers and those of everything below it.
  unsigned char childOptions = holder->options;
  if ((holder->options & kCollectIgnoreMaskMarkers) == 0) {
    ReadField(kXMP_NS_XMP_MM, m_ingredientPath, kXMP_NS_XMP_ResourceRef, collector::kMaskMarkers, &m_mask);
    if (m_mask == collector::kMaskAll) {
      childOptions = static_cast<unsigned char>(childOptions & ~kMarkerOptions);
    }
  }

  std::optional<IngredientPlacement> placement =
      collector::PlaceIngredient(parts, m_partMapping == collector::kMappingLinearReversed, holder->mapping,
                                 holder->ownRange, holder->window);
  if (!placement || (childOptions & kDescendingOptions) == 0) {
    return std::nullopt;
  }
  // A document already on the current path would lead round the same cycle
  // for ever: it adds nothing there, not even a visit key.
  if (m_idsOnPath.count(id) != 0) {
    return std::nullopt;
  }

  DocumentVisit child;
  child.mapping = placement->mapping;
  child.window = placement->window;
  child.options = childOptions;
  child.depth = holder->depth + 1;
  child.pantryPath = pantryEntry->second;
  if ((childOptions & kCollectDAGOpt) != 0) {
    child.qualifier = VisitQualifier(id, *placement, holder->window);
  }
  child.instanceID = std::move(id);
  return child;
}

void XMPTemporalMetadataCollector::Walk::ReadField(const char* schemaNS, const std::string& structPath,
                                                   const char* fieldNS, const char* field, std::string* out) const {
  out->clear();
  if (!m_xmp.GetStructField(schemaNS, structPath.c_str(), fieldNS, field, out, nullptr)) {
    out->clear();
  }
}

}  // namespace qelchrono
