#include "model/DocumentIndex.h"

#include <cerrno>
#include <cstdlib>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "app/CommandSupport.h"

namespace qelchrono::tool {
namespace {

const char* const kMM = kXMP_NS_XMP_MM;
const char* const kRef = kXMP_NS_XMP_ResourceRef;

std::string Title(const SXMPMeta& doc) {
  std::string lang, title;
  if (doc.GetLocalizedText(kXMP_NS_DC, "title", "", "x-default", &lang, &title, nullptr)) return title;
  return "";
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Struct(const SXMPMeta& meta, const std::string& item, const char* ns, const char* field) {
  std::string value;
  meta.GetStructField(kMM, item.c_str(), ns, field, &value, nullptr);
  return value;
}

// Every ingredient record under `arrayPath` (top "Ingredients" or a pantry
// item's), first record of each instance ID wins.
void IndexIngredients(const SXMPMeta& meta, const std::string& arrayPath, const std::string& parentID,
                      CollectContext& context, std::map<std::string, std::string>& filePaths) {
  const int count = meta.CountArrayItems(kMM, arrayPath.c_str());
  for (int i = 1; i <= count; ++i) {
    std::string item;
    SXMPUtils::ComposeArrayItemPath(kMM, arrayPath.c_str(), i, &item);
    std::string id = Struct(meta, item, kRef, "instanceID");
    if (id.empty() || context.placements.count(id)) continue;
    Placement p;
    p.fromPart = Struct(meta, item, kRef, "fromPart");
    p.toPart = Struct(meta, item, kRef, "toPart");
    p.partMapping = Struct(meta, item, kRef, "partMapping");
    p.masked = Struct(meta, item, kRef, "maskMarkers") == "All";
    std::int64_t fs = 0, fd = INT64_MAX, ts = 0, td = INT64_MAX, a = 1, b = 1, c = 1, d = 1;
    std::string path;
    XMPDocOpsTemporal::ParsePart(p.fromPart.c_str(), &fs, &a, &b, &fd, &c, &d, INT64_MAX, &path);
    a = b = c = d = 1;
    XMPDocOpsTemporal::ParsePart(p.toPart.c_str(), &ts, &a, &b, &td, &c, &d, INT64_MAX, &path);
    if (fd != INT64_MAX && td != INT64_MAX && fd != 0 && td != 0 && fd != td)
      p.speed = static_cast<double>(fd) / static_cast<double>(td);
    p.parentInstanceID = parentID;
    p.fromStart = fs;
    p.fromDuration = fd;
    context.placements[id] = p;
    std::string file = Struct(meta, item, kRef, "filePath");
    if (!file.empty()) filePaths.emplace(id, BaseName(file));
  }
}

}  // namespace

void IndexDocuments(const SXMPMeta& meta, CollectContext& context) {
  OnFile(context.sourceName, [&] {
    meta.GetProperty(kMM, "InstanceID", &context.baseInstanceID, nullptr);
    std::string title = Title(meta);
    context.titles[context.baseInstanceID] = title.empty() ? BaseName(context.sourceName) : title;

    std::map<std::string, std::string> filePaths;
    IndexIngredients(meta, "Ingredients", context.baseInstanceID, context, filePaths);
    const int count = meta.CountArrayItems(kMM, "Pantry");
    for (int i = 1; i <= count; ++i) {
      std::string item, nested;
      SXMPUtils::ComposeArrayItemPath(kMM, "Pantry", i, &item);
      std::string id = Struct(meta, item, kMM, "InstanceID");
      SXMPMeta entry;
      XMPDocOpsTemporal::ExtractXMPMetaFromPantry(&entry, meta, item.c_str());
      if (!id.empty() && !context.titles.count(id)) context.titles[id] = Title(entry);
      SXMPUtils::ComposeStructFieldPath(kMM, item.c_str(), kMM, "Ingredients", &nested);
      IndexIngredients(meta, nested, id, context, filePaths);
    }
    for (const auto& [id, file] : filePaths)
      if (context.titles[id].empty()) context.titles[id] = file;

    if (!context.timecodeRate.IsSet()) {
      std::string rate;
      if (meta.GetStructField(kXMP_NS_DM, "Tracks[1]", kXMP_NS_DM, "frameRate", &rate, nullptr) && !rate.empty()) {
        std::int64_t num = 1, den = 1;
        XMPDocOpsTemporal::ParseExternalFrameRateString(rate.c_str(), &num, &den);
        if (num > 0 && den > 0 && !(num == 1 && den == 1)) context.timecodeRate = FrameRate{num, den};
      }
    }
  });
}

unsigned char ParseCollectOptions(const std::string& text) {
  static const struct {
    const char* name;
    unsigned bit;
  } kNames[] = {{"base-report", 0x01},     {"component-reports", 0x02}, {"base-markers", 0x04},
                {"nested-markers", 0x08},  {"ignore-mask", 0x10},       {"normalize-reversed", 0x20},
                {"dag", 0x40}};
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > 0x7F)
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
