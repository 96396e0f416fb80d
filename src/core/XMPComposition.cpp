#include <qelchrono/XMPComposition.h>

#include <xmptoolkit/XMP_Const.h>

#include "core/DocumentTracks.h"
#include "core/IngredientGraph.h"

namespace qelchrono {
namespace {

void ReadTracks(const SXMPMeta& xmp, const std::string* pantryItemPath, std::vector<XMPComposition::Track>* out) {
  core::TrackArray tracks;
  core::FindTracks(xmp, pantryItemPath, &tracks);
  std::string trackPath;
  std::string markersPath;
  std::string frameRateText;
  for (XMP_Index index = 1; index <= tracks.count; ++index) {
    XMPComposition::Track track;
    core::ReadTrackHeader(xmp, tracks, index, &trackPath, &track, &frameRateText);
    SXMPUtils::ComposeStructFieldPath(tracks.structNS, trackPath.c_str(), kXMP_NS_DM, core::kMarkers, &markersPath);
    track.markerCount = xmp.CountArrayItems(tracks.structNS, markersPath.c_str());
    out->push_back(std::move(track));
  }
}

void ReadIngredients(const core::IngredientGraph& graph, const std::string* pantryItemPath,
                     const std::string& parentID, std::vector<XMPComposition::Ingredient>* out) {
  const std::string listPath = graph.IngredientListPath(pantryItemPath);
  const XMP_Index count = graph.IngredientCount(pantryItemPath);
  std::string recordPath;
  for (XMP_Index index = 1; index <= count; ++index) {
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, listPath.c_str(), index, &recordPath);
    XMPComposition::Ingredient ingredient;
    ingredient.instanceID = graph.RecordField(recordPath, core::kIngredientInstanceID);
    ingredient.parentInstanceID = parentID;
    ingredient.fromPart = graph.RecordField(recordPath, core::kFromPart);
    ingredient.toPart = graph.RecordField(recordPath, core::kToPart);
    ingredient.partMapping = graph.RecordField(recordPath, core::kPartMapping);
    ingredient.filePath = graph.RecordField(recordPath, "filePath");
    ingredient.fromRange = ParsePartTimes(ingredient.fromPart);
    ingredient.toRange = ParsePartTimes(ingredient.toPart);
    ingredient.placement = Placement::FromParts(ingredient.fromRange, ingredient.toRange,
                                                ingredient.partMapping == core::kMappingLinearReversed);
    ingredient.masked = graph.RecordField(recordPath, core::kMaskMarkers) == core::kMaskAll;
    out->push_back(std::move(ingredient));
  }
}

}  // namespace

XMPComposition::XMPComposition(const SXMPMeta& xmp) {
  const core::IngredientGraph graph(xmp, "");
  Document top;
  xmp.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &top.instanceID, nullptr);
  top.title = core::IngredientGraph::Title(xmp, nullptr);
  ReadTracks(xmp, nullptr, &top.tracks);
  ReadIngredients(graph, nullptr, top.instanceID, &m_ingredients);
  m_documents.push_back(std::move(top));

  for (XMP_Index index = 1; index <= graph.PantryItemCount(); ++index) {
    Document document;
    SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, index, &document.pantryItemPath);
    xmp.GetStructField(kXMP_NS_XMP_MM, document.pantryItemPath.c_str(), kXMP_NS_XMP_MM, core::kInstanceID,
                       &document.instanceID, nullptr);
    document.title = core::IngredientGraph::Title(xmp, &document.pantryItemPath);
    ReadTracks(xmp, &document.pantryItemPath, &document.tracks);
    ReadIngredients(graph, &document.pantryItemPath, document.instanceID, &m_ingredients);
    m_documents.push_back(std::move(document));
  }
}

const XMPComposition::Document* XMPComposition::FindDocument(const std::string& instanceID) const {
  for (const Document& document : m_documents) {
    if (document.instanceID == instanceID) {
      return &document;
    }
  }
  return nullptr;
}

const XMPComposition::Ingredient* XMPComposition::FindIngredient(const std::string& instanceID) const {
  for (const Ingredient& ingredient : m_ingredients) {
    if (ingredient.instanceID == instanceID) {
      return &ingredient;
    }
  }
  return nullptr;
}

std::optional<FrameRate> XMPComposition::FirstTrackRate() const {
  const std::vector<Track>& tracks = Top().tracks;
  if (tracks.empty() || !tracks.front().hasFrameRate) return std::nullopt;
  return FrameRate{tracks.front().rateNumerator, tracks.front().rateDenominator};
}

std::string XMPComposition::TitleOf(const std::string& instanceID) const {
  const Document* document = FindDocument(instanceID);
  if (document && !document->title.empty()) return document->title;
  const Ingredient* record = FindIngredient(instanceID);
  if (!record) return {};
  const std::size_t slash = record->filePath.find_last_of("/\\");
  return slash == std::string::npos ? record->filePath : record->filePath.substr(slash + 1);
}

}  // namespace qelchrono
