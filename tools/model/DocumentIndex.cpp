/*
 * Runs one pass over a composition under OnFile and fills the shared CollectContext. Titles are
 * stored first, even empty ones; then each ingredient ID gets a placement and, where its record
 * has a path, a remembered file name. The last step uses those names for titles still empty, so it
 * has to follow both loops.
 */
#include "model/DocumentIndex.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include <qelchrono/MediaDocument.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {
namespace {

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void IndexDocuments(const SXMPMeta& meta, CollectContext& context) {
  OnFile(context.sourceName, [&] {
    const XMPComposition composition(meta);
    const XMPComposition::Document& top = composition.Top();
    context.baseInstanceID = top.instanceID;
    context.titles[top.instanceID] = top.title.empty() ? BaseName(context.sourceName) : top.title;
    for (const XMPComposition::Document& document : composition.Documents()) {
      // The top document is recognised by address, since its title is already settled above. An ID
      // that already has a title entry keeps it.
      if (&document != &top && !document.instanceID.empty() && !context.titles.count(document.instanceID))
        context.titles[document.instanceID] = document.title;
    }

    // The first record of each instance ID labels it; a document without a
    // title is named after the file its first record points to.
    std::map<std::string, std::string> filePaths;
    for (const XMPComposition::Ingredient& ingredient : composition.Ingredients()) {
      // The placements map doubles as the seen set: a later record with the same ID is skipped
      // whole, its file path included.
      if (ingredient.instanceID.empty() || context.placements.count(ingredient.instanceID)) continue;
      Placement& placement = context.placements[ingredient.instanceID];
      placement.fromPart = ingredient.fromPart;
      placement.toPart = ingredient.toPart;
      placement.partMapping = ingredient.partMapping;
      placement.speed = ingredient.placement.Speed();
      placement.masked = ingredient.masked;
      placement.parentInstanceID = ingredient.parentInstanceID;
      placement.fromStart = ingredient.fromRange.start;
      placement.fromDuration = ingredient.fromRange.duration;
      if (!ingredient.filePath.empty()) filePaths.emplace(ingredient.instanceID, BaseName(ingredient.filePath));
    }
    // The lookup with [] also creates an entry for an ingredient ID that no document had.
    for (const auto& [id, file] : filePaths)
      if (context.titles[id].empty()) context.titles[id] = file;

    if (!context.timecodeRate.IsSet()) {
      if (std::optional<FrameRate> rate = DocumentTrackRate(meta)) context.timecodeRate = *rate;
    }
  });
}

}  // namespace qelchrono::tool
