#ifndef QELCHRONO_TESTS_INGREDIENTS_INGREDIENTTESTSUPPORT_H
#define QELCHRONO_TESTS_INGREDIENTS_INGREDIENTTESTSUPPORT_H

// Helpers of the ingredient and pantry tests: small documents, documents
// bound to a temporal document, XMP text for hand-made files.

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <xmptoolkit/XMP.h>

namespace ingredients_test {

using qelchrono::XMP_internalIngredient;
using qelchrono::XMPDocOpsTemporal;

constexpr const char* kMM = kXMP_NS_XMP_MM;
constexpr const char* kRef = kXMP_NS_XMP_ResourceRef;
constexpr std::int64_t kTicks = XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::int64_t kUnspecified = XMPDocOpsTemporal::kTimeUnspecified;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline std::string FixturePath(const char* name) {
  return std::string(QELCHRONO_FIXTURE_DIR) + "/ingredients/" + name;
}

inline SXMPMeta ParseText(const std::string& packet) {
  return SXMPMeta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
}

inline std::string Serialize(const SXMPMeta& xmp) {
  std::string packet;
  xmp.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
  return packet;
}

// The id of the XMP_Error `action` raises, or -1 when it raises none.
inline int ErrorIdOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const XMP_Error& error) {
    return error.GetID();
  }
  return -1;
}

inline std::string CapturedOutput(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// A small source document: instance and document ID, a title.
inline SXMPMeta MakeDocument(const std::string& instanceID, const std::string& title = "") {
  SXMPMeta xmp;
  if (!instanceID.empty()) {
    xmp.SetProperty(kMM, "InstanceID", instanceID);
    xmp.SetProperty(kMM, "DocumentID", "xmp.did:" + instanceID.substr(instanceID.find(':') + 1));
  }
  if (!title.empty()) {
    xmp.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", title.c_str());
  }
  return xmp;
}

// A metadata object with its temporal document bound to it (opened as it
// is, so no IDs are added).
struct BoundDocument {
  explicit BoundDocument(SXMPMeta initial = SXMPMeta()) : meta(initial) { doc.OpenXMP(&meta, "video/mp4", 0); }
  SXMPMeta meta;
  XMPDocOpsTemporal doc;
};

inline std::vector<XMP_internalIngredient> Records(XMPDocOpsTemporal& doc) {
  std::vector<XMP_internalIngredient> records;
  for (auto it = doc.IngredientListIteratorBegin(); it != doc.IngredientListIteratorEnd(); ++it) {
    records.push_back(it->second);
  }
  return records;
}

inline std::vector<std::string> PantryKeys(XMPDocOpsTemporal& doc) {
  std::vector<std::string> keys;
  for (auto it = doc.PantryListIteratorBegin(); it != doc.PantryListIteratorEnd(); ++it) {
    keys.push_back(it->first);
  }
  return keys;
}

// The InstanceID of every written pantry item, in array order.
inline std::vector<std::string> WrittenPantryIDs(const SXMPMeta& xmp) {
  std::vector<std::string> ids;
  const XMP_Index count = xmp.CountArrayItems(kMM, "Pantry");
  for (XMP_Index i = 1; i <= count; ++i) {
    std::string path;
    SXMPUtils::ComposeArrayItemPath(kMM, "Pantry", i, &path);
    std::string id;
    xmp.GetStructField(kMM, path.c_str(), kMM, "InstanceID", &id, nullptr);
    ids.push_back(id);
  }
  return ids;
}

// ---- XMP text for hand-made files

inline std::string PacketText(const std::string& body) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
         " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// One ingredient list item of stRef fields (name -> value, empty values
// left out).
inline std::string IngredientItemText(const std::string& instanceID, const std::string& fromPart = "",
                                      const std::string& toPart = "", const std::string& partMapping = "") {
  std::string text = "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>" + instanceID + "</stRef:instanceID>";
  if (!fromPart.empty()) text += "<stRef:fromPart>" + fromPart + "</stRef:fromPart>";
  if (!toPart.empty()) text += "<stRef:toPart>" + toPart + "</stRef:toPart>";
  if (!partMapping.empty()) text += "<stRef:partMapping>" + partMapping + "</stRef:partMapping>";
  return text + "</rdf:li>";
}

inline std::string IngredientsText(const std::string& items) {
  return items.empty() ? std::string() : "<xmpMM:Ingredients><rdf:Bag>" + items + "</rdf:Bag></xmpMM:Ingredients>";
}

// A pantry item: InstanceID and the given ingredient items.
inline std::string PantryItemText(const std::string& instanceID, const std::string& ingredientItems) {
  return "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>" + instanceID + "</xmpMM:InstanceID>" +
         IngredientsText(ingredientItems) + "</rdf:li>";
}

inline std::string PantryText(const std::string& items) {
  return "<xmpMM:Pantry><rdf:Bag>" + items + "</rdf:Bag></xmpMM:Pantry>";
}

}  // namespace ingredients_test

#endif
