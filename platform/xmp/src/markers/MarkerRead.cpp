// Bulk read: one pass over each marker struct fills its record with
// pointers into the tree; a second pass, only for markers holding more than
// the record can carry, copies the rest into an extension object.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "markers/MarkerBulk.h"
#include "markers/MarkerExtension.h"
#include "markers/MarkerFields.h"

namespace xmptk {
namespace {

constexpr XMP_OptionBits kSeqForm = kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered;

// A simple, non-empty field without qualifiers or URI flag: all of it fits a text.
bool IsPlainText(const Node& n) { return n.IsSimple() && !n.value.empty() && (n.options & ~kXMP_PropIsQualifier) == 0; }
bool FitsText(const Node& n) { return n.IsSimple() && !n.value.empty(); }

// A node without its value and children: its name, form bits and qualifiers.
Node Shell(const Node& n) {
  Node shell(n.name, n.options);
  shell.qualifiers = n.qualifiers;
  return shell;
}

// Fills one cue entry from a cue item; true when the item holds nothing else.
bool ReadCueItem(const Node& item, const MarkerNames& names, XMP_MarkerCueEntry* entry) {
  if (!item.IsStruct()) return false;
  bool plain = item.qualifiers.empty();
  bool haveKey = false, haveValue = false;
  for (const Node& f : item.children) {
    if (f.name == names.cueKey && !haveKey && FitsText(f)) {
      entry->key = XMP_MarkerText{f.value.data(), static_cast<XMP_Uns32>(f.value.size()), 0};
      haveKey = true;
      plain = plain && IsPlainText(f);
    } else if (f.name == names.cueValue && !haveValue && FitsText(f)) {
      entry->value = XMP_MarkerText{f.value.data(), static_cast<XMP_Uns32>(f.value.size()), 0};
      haveValue = true;
      plain = plain && IsPlainText(f);
    } else {
      plain = false;
    }
  }
  return plain;
}

// Fills the cue list of a record; true when the array holds nothing else.
bool ReadCueArray(const Node& cues, const MarkerNames& names, void* record, XMP_MarkerCuesResizeProc resizeCues) {
  bool plain = (cues.options & ~kXMP_PropIsQualifier) == kSeqForm && cues.qualifiers.empty();
  const size_t count = cues.children.size();
  if (count == 0) return plain;
  auto* entries = static_cast<XMP_MarkerCueEntry*>(resizeCues(record, static_cast<XMP_Uns32>(count)));
  if (entries == nullptr) throw XMP_Error(kXMPErr_NoMemory, "Cue point list resize failed");
  for (size_t i = 0; i < count; ++i) plain = ReadCueItem(cues.children[i], names, &entries[i]) && plain;
  return plain;
}

// Fills a record from a marker struct; true when the marker holds nothing else.
bool ReadMarker(const Node& marker, const MarkerNames& names, unsigned char* record,
                XMP_MarkerCuesResizeProc resizeCues) {
  if (!marker.IsStruct()) return false;
  bool plain = marker.qualifiers.empty();
  unsigned seen = 0;
  for (const Node& f : marker.children) {
    const int k = names.FieldOf(f.name);
    if (k == kNotAMarkerField || (seen & (1u << k)) != 0) {
      plain = false;
      continue;
    }
    if (k == kFieldCuePointParams) {
      if (!f.IsArray()) {
        plain = false;
        continue;
      }
      seen |= 1u << k;
      plain = ReadCueArray(f, names, record, resizeCues) && plain;
    } else if (FitsText(f)) {
      seen |= 1u << k;
      SetRecordText(record, TextOffset(k), f.value.data(), f.value.size());
      plain = plain && IsPlainText(f);
    } else {
      plain = false;
    }
  }
  return plain;
}

// The same walk as ReadMarker, keeping what the record did not take.
std::unique_ptr<MarkerExtension> MakeExtension(const Node& marker, const MarkerNames& names) {
  auto ext = std::make_unique<MarkerExtension>();
  if (!marker.IsStruct()) {
    ext->wholeItem = true;
    ext->item = marker;
    return ext;
  }
  ext->item = Shell(marker);
  ext->fields.reserve(marker.children.size());
  unsigned seen = 0;
  for (const Node& f : marker.children) {
    const int k = names.FieldOf(f.name);
    const bool first = k != kNotAMarkerField && (seen & (1u << k)) == 0;
    if (first && k == kFieldCuePointParams && f.IsArray()) {
      seen |= 1u << k;
      ext->fields.push_back({true, Shell(f)});
      for (const Node& item : f.children) {
        CueItemShadow shadow;
        if (!item.IsStruct()) {
          shadow.whole = true;
          shadow.item = item;
        } else {
          shadow.item = Shell(item);
          bool haveKey = false, haveValue = false;
          for (const Node& cf : item.children) {
            bool* have = cf.name == names.cueKey ? &haveKey : cf.name == names.cueValue ? &haveValue : nullptr;
            if (have != nullptr && !*have && FitsText(cf)) {
              *have = true;
              shadow.fields.push_back({true, Shell(cf)});
            } else {
              shadow.fields.push_back({false, cf});
            }
          }
        }
        ext->cueItems.push_back(std::move(shadow));
      }
    } else if (first && k != kFieldCuePointParams && FitsText(f)) {
      seen |= 1u << k;
      ext->fields.push_back({true, Shell(f)});
    } else {
      ext->fields.push_back({false, f});
    }
  }
  return ext;
}

constexpr size_t kPrefetchDistance = 4;

}  // namespace

void ReadMarkerArray(const Node& markers, const NamespacePins& treePins, size_t first, size_t maxCount,
                     void* clientVector, XMP_MarkerRecordsResizeProc resizeRecords,
                     XMP_MarkerCuesResizeProc resizeCues) {
  const size_t size = markers.children.size();
  if (first >= size) return;
  const size_t count = std::min(size - first, maxCount);
  if (count == 0) return;
  if (count > 0xFFFFFFFFu) throw XMP_Error(kXMPErr_BadXMP, "Too many markers");
  auto* firstRecord = static_cast<unsigned char*>(resizeRecords(clientVector, static_cast<XMP_Uns32>(count)));
  if (firstRecord == nullptr) throw XMP_Error(kXMPErr_NoMemory, "Marker record resize failed");

  const MarkerNames& names = TheMarkerNames();
  std::vector<std::unique_ptr<MarkerExtension>> made;
  std::vector<unsigned char*> madeFor;
  std::shared_ptr<NamespacePins> pins;
  try {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* record = firstRecord + i * kXMP_MarkerRecordSize;
      const Node& marker = markers.children[first + i];
      // Each marker's fields are a separate allocation: fetch a few ahead.
      if (i + kPrefetchDistance < count) __builtin_prefetch(markers.children[first + i + kPrefetchDistance].children.data());
      if (ReadMarker(marker, names, record, resizeCues)) continue;
      made.push_back(MakeExtension(marker, names));
      if (pins == nullptr) {
        pins = std::make_shared<NamespacePins>();
        pins->Adopt(treePins);
      }
      made.back()->pins = pins;
      madeFor.push_back(record);
      void* extension = made.back().get();
      const XMP_MarkerExtensionReleaseProc release = &ReleaseMarkerExtension;
      std::memcpy(record + kXMP_MarkerExtensionOffset, &extension, sizeof extension);
      std::memcpy(record + kXMP_MarkerExtensionReleaseOffset, &release, sizeof release);
    }
    std::vector<MarkerExtension*> raw;
    raw.reserve(made.size());
    for (auto& e : made) raw.push_back(e.get());
    RegisterMarkerExtensions(raw);
  } catch (...) {
    // The client never saw these: take them back out of its records.
    for (unsigned char* record : madeFor) {
      std::memset(record + kXMP_MarkerExtensionOffset, 0, sizeof(void*));
      std::memset(record + kXMP_MarkerExtensionReleaseOffset, 0, sizeof(void*));
    }
    throw;
  }
  for (auto& e : made) e.release();  // owned by the clients now
}

}  // namespace xmptk
