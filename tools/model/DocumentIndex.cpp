#include "model/DocumentIndex.h"

#include <cerrno>
#include <cstdlib>
#include <map>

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

std::optional<FrameRate> FirstTrackRate(const XMPComposition& composition) {
  const std::vector<XMPComposition::Track>& tracks = composition.Top().tracks;
  if (tracks.empty() || !tracks.front().hasFrameRate) return std::nullopt;
  return FrameRate{tracks.front().rateNumerator, tracks.front().rateDenominator};
}

void IndexDocuments(const SXMPMeta& meta, CollectContext& context) {
  OnFile(context.sourceName, [&] {
    const XMPComposition composition(meta);
    const XMPComposition::Document& top = composition.Top();
    context.baseInstanceID = top.instanceID;
    context.titles[top.instanceID] = top.title.empty() ? BaseName(context.sourceName) : top.title;
    for (const XMPComposition::Document& document : composition.Documents()) {
      if (&document != &top && !document.instanceID.empty() && !context.titles.count(document.instanceID))
        context.titles[document.instanceID] = document.title;
    }

    // The first record of each instance ID labels it; a document without a
    // title is named after the file its first record points to.
    std::map<std::string, std::string> filePaths;
    for (const XMPComposition::Ingredient& ingredient : composition.Ingredients()) {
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
    for (const auto& [id, file] : filePaths)
      if (context.titles[id].empty()) context.titles[id] = file;

    if (!context.timecodeRate.IsSet()) {
      if (std::optional<FrameRate> rate = FirstTrackRate(composition)) context.timecodeRate = *rate;
    }
  });
}

unsigned char ParseCollectOptions(const std::string& text) {
  using Collector = XMPTemporalMetadataCollector;
  static const struct {
    const char* name;
    unsigned bit;
  } kNames[] = {{"base-report", Collector::kCollectBaseDocumentReport},
                {"component-reports", Collector::kCollectComponentReports},
                {"base-markers", Collector::kCollectBaseDocumentMarkers},
                {"nested-markers", Collector::kCollectNestedMarkers},
                {"ignore-mask", Collector::kCollectIgnoreMaskMarkers},
                {"normalize-reversed", Collector::kCollectNormalizeReversed},
                {"dag", Collector::kCollectDAGOpt}};
  constexpr unsigned long kAllOptions = Collector::kCollectDefaultOptions | Collector::kCollectIgnoreMaskMarkers |
                                        Collector::kCollectNormalizeReversed | Collector::kCollectDAGOpt;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > kAllOptions)
      throw UsageError("--options: '" + text + "' is not a number from 0 to 0x7F");
    return static_cast<unsigned char>(value);
  }
  unsigned bits = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    std::string name = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    bool known = false;
    for (const auto& n : kNames)
      if (name == n.name) {
        bits |= n.bit;
        known = true;
      }
    if (!known)
      throw UsageError("--options: unknown option '" + name +
                       "' (base-report, component-reports, base-markers, nested-markers, ignore-mask, "
                       "normalize-reversed, dag, or a number)");
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return static_cast<unsigned char>(bits);
}

}  // namespace qelchrono::tool
