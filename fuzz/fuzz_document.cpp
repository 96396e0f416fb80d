// Opens a temporal document over arbitrary XMP, reads its tracks, ingredients
// and pantry, marks every list changed, saves and serializes; then does the
// same to its own output. Besides the sanitizers it checks that the output
// parses, and that a second save writes the same tracks, ingredients and
// pantry as the first (reading what the library wrote and writing it again
// changes nothing). Finally a new document takes the input as a timed
// ingredient (which walks the input's own nested ingredients and pantry) and
// is saved and serialized.
// fuzz-dictionaries: xmp time
// fuzz-seeds: xmp
#include <qelchrono/XMPDocOpsTemporal.h>
#include <xmptoolkit/XMP.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using qelchrono::XMPDocOpsTemporal;

namespace {

const char* const kDM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
const char* const kMM = "http://ns.adobe.com/xap/1.0/mm/";

typedef std::tuple<std::string, std::string, XMP_OptionBits> Node;

// Every node below one top-level property, as path, value and options,
// sorted by path: the order of struct fields carries no meaning (array items
// keep their order through the indexes in the paths).
std::vector<Node> Subtree(const SXMPMeta& meta, const char* ns, const char* name) {
  std::vector<Node> nodes;
  SXMPIterator it(meta, ns, name);
  std::string schema, path, value;
  XMP_OptionBits options = 0;
  while (it.Next(&schema, &path, &value, &options)) nodes.emplace_back(path, value, options);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Reads every list through the document's interface, touching each record.
size_t ReadEverything(XMPDocOpsTemporal& doc) {
  size_t seen = 0;
  std::string text;
  for (auto track = doc.TrackListIteratorBegin(); track != doc.TrackListIteratorEnd(); ++track) {
    track->GetTrackName(&text);
    track->GetTrackType(&text);
    for (auto marker = track->MarkerListIteratorBegin(); marker != track->MarkerListIteratorEnd(); ++marker) {
      const qelchrono::XMPTemporalMetadataInfo& info = marker->second;
      seen += info.GetCuePointParamList().size() + info.GetKeywords().size() + 1;
      info.GetMarkerField(&text, qelchrono::XMPTemporalMetadataInfo::kInfoField_MarkerID);
    }
  }
  for (auto it = doc.IngredientListIteratorBegin(); it != doc.IngredientListIteratorEnd(); ++it) {
    it->second.GetIngredientField(&text, qelchrono::XMP_internalIngredient::kIngredientField_toPart);
    ++seen;
  }
  for (auto it = doc.PantryListIteratorBegin(); it != doc.PantryListIteratorEnd(); ++it) ++seen;
  return seen;
}

// Opens, reads, marks everything changed, saves and serializes `meta`.
std::string SaveAll(SXMPMeta& meta) {
  XMPDocOpsTemporal doc;
  doc.OpenXMP(&meta, "", 0);
  ReadEverything(doc);
  doc.TrackListChanged();
  doc.IngredientListChanged();
  doc.PantryListChanged();
  doc.PrepareForSave("", 0);
  std::string packet;
  meta.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
  return packet;
}

bool SameLists(const SXMPMeta& a, const SXMPMeta& b) {
  return Subtree(a, kDM, "Tracks") == Subtree(b, kDM, "Tracks") &&
         Subtree(a, kMM, "Ingredients") == Subtree(b, kMM, "Ingredients") &&
         Subtree(a, kMM, "Pantry") == Subtree(b, kMM, "Pantry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SXMPMeta input;
  try {
    input.ParseFromBuffer(reinterpret_cast<const char*>(data), static_cast<XMP_StringLen>(size));
  } catch (const XMP_Error&) {
    return 0;  // rejected input is fine; only crashes and UB are findings
  }
  const SXMPMeta original = input.Clone();

  std::string first;
  try {
    first = SaveAll(input);
  } catch (const XMP_Error&) {
    return 0;  // e.g. a property of the wrong form where a list belongs
  }
  SXMPMeta once;
  SXMPMeta twice;
  try {
    once.ParseFromBuffer(first.data(), static_cast<XMP_StringLen>(first.size()));
    twice = once.Clone();
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "saved document does not parse: %d %s\n%s\n", e.GetID(), e.GetErrMsg(), first.c_str());
    std::abort();
  }
  try {
    SaveAll(twice);
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "saving the saved document failed: %d %s\n%s\n", e.GetID(), e.GetErrMsg(), first.c_str());
    std::abort();
  }
  if (!SameLists(once, twice)) {
    std::string second;
    twice.SerializeToBuffer(&second, kXMP_OmitPacketWrapper);
    std::fprintf(stderr, "a second save changed the lists:\n--- first\n%s\n--- second\n%s\n", first.c_str(),
                 second.c_str());
    std::abort();
  }

  // The input as an ingredient of a new document, placed by values drawn
  // from the input's hash (unspecified and negative durations included).
  const size_t h = std::hash<std::string>()(std::string(reinterpret_cast<const char*>(data), size));
  const std::int64_t picks[] = {0, 1, -1, XMPDocOpsTemporal::kTicksPerSecond, -XMPDocOpsTemporal::kTicksPerSecond,
                                XMPDocOpsTemporal::kTimeUnspecified, INT64_MIN, 1000 * XMPDocOpsTemporal::kTicksPerSecond};
  auto pick = [&](int shift) { return picks[(h >> shift) & 7]; };
  try {
    SXMPMeta composed;
    XMPDocOpsTemporal doc;
    doc.NewXMP(&composed, "video/mp4", 0);
    doc.AddIngredientXMPTemporal(original, pick(0), 25, 1, pick(3), 25, 1, pick(6), 30000, 1001, pick(9), 0, 0,
                                 "in.xmp", "", (h >> 12) & 1 ? "linear-reversed" : "linear", (h >> 13) & 1, true);
    ReadEverything(doc);
    doc.PrepareForSave("video/mp4", 0);
    std::string packet;
    composed.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
  } catch (const XMP_Error&) {
  }
  return 0;
}
