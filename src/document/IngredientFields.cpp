// Field names, keys and the two forms of stRef:alternatePaths.

#include "document/IngredientFields.h"

#include <qelchrono/TickRange.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {
namespace ingredients {

// Holds the field names of an ingredient record, builds its key, and converts alternate paths
// between XMP and a single text. The names stand in the order in which the record's constructor
// takes its values, so neither may be reordered alone. In the text form a newline marks an array:
// items a and b read as "a\nb\n" and are written back as two items.
const char* const kStRefFieldNames[kStRefFieldCount] = {
    "instanceID",   "documentID",   "versionID",      "renditionClass", "renditionParams",   "manager",
    "managerVariant", "manageTo",   "manageUI",       "fromPart",       "toPart",            "partMapping",
    "linkForm",     "linkCategory", "filePath",       "alternatePaths", "lastModifyDate",    "placedXResolution",
    "placedYResolution", "placedResolutionUnit", "maskMarkers"};

// The to part is parsed and rebuilt, not appended as text, so only its start and duration matter
// and not how it was spelled.
std::string IngredientKey(const std::string& instanceID, const std::string& toPart) {
  const TickRange to = ParsePartTimes(toPart);
  std::string key;
  XMPDocOpsTemporal::CreatePartString(&key, to.start, 0, 0, to.duration, 0, 0, kTickUnspecified, instanceID.c_str());
  return key;
}

bool ReadAlternatePaths(const SXMPMeta& xmp, XMP_StringPtr schemaNS, const std::string& path, std::string* out) {
  out->clear();
  XMP_OptionBits options = 0;
  std::string value;
  if (!xmp.GetProperty(schemaNS, path.c_str(), &value, &options)) {
    return false;
  }
  if ((options & kXMP_PropValueIsArray) == 0) {
    *out = value;
    return true;
  }
  const XMP_Index count = xmp.CountArrayItems(schemaNS, path.c_str());
  for (XMP_Index i = 1; i <= count; ++i) {
    std::string item;
    XMP_OptionBits itemOptions = 0;
    if (xmp.GetArrayItem(schemaNS, path.c_str(), i, &item, &itemOptions) &&
        (itemOptions & kXMP_PropCompositeMask) == 0) {
      *out += item;
    }
    // The newline is added even for an item that gave no text, so later items keep their
    // positions. It also lets an array of one item be told from a simple value.
    out->push_back('\n');
  }
  return true;
}

void WriteAlternatePaths(SXMPMeta* xmp, const std::string& structPath, const std::string& text) {
  if (text.find('\n') == std::string::npos) {
    xmp->SetStructField(kXMP_NS_XMP_MM, structPath.c_str(), kXMP_NS_XMP_ResourceRef, "alternatePaths", text, 0);
    return;
  }
  std::string arrayPath;
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP_MM, structPath.c_str(), kXMP_NS_XMP_ResourceRef, "alternatePaths",
                                    &arrayPath);
  std::size_t begin = 0;
  // For "a\nb\n" the passes start at 0 and 2, and begin then reaches 4, the size, so the final
  // newline adds no empty item.
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    // The array is created by the first append if it is absent; items already there would stay in
    // front.
    xmp->AppendArrayItem(kXMP_NS_XMP_MM, arrayPath.c_str(), kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered,
                         text.substr(begin, stop - begin), 0);
    // The last line may lack a newline. Going on would add 1 to npos, which wraps to 0 and starts
    // the text over.
    if (end == std::string::npos) {
      break;
    }
    begin = end + 1;
  }
}

}  // namespace ingredients
}  // namespace qelchrono
