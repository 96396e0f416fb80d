// Bulk write: builds the new marker items from the records, checking each
// text as it is copied, and puts back what a live extension kept.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "markers/MarkerBulk.h"
#include "markers/MarkerExtension.h"
#include "markers/MarkerFields.h"

namespace xmptk {
namespace {

constexpr XMP_OptionBits kSeqForm = kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered;
constexpr XMP_OptionBits kQualifierBits = kXMP_PropHasQualifiers | kXMP_PropHasLang | kXMP_PropHasType;

std::string_view View(const XMP_MarkerText& t) {
  return IsPresent(t) ? std::string_view(t.ptr, t.len) : std::string_view();
}

[[noreturn]] void RejectText(XMP_Int32 id, size_t recordIndex, const QName* field, const char* why) {
  const std::string message = "Marker record " + std::to_string(recordIndex) + ": " + field->qualified + " " + why;
  throw XMP_Error(id, message.c_str());
}

// Whether any byte of the text has its high bit set (the text is not plain
// ASCII) and whether any lies below 0x20 (a control character or NUL), read
// eight bytes at a time. A byte below 0x20 makes (w - 0x2020...20) & ~w set
// that byte's high bit; no other byte can set one unless a lower byte below
// 0x20 borrows from it, so the test is exact for the text as a whole. Bytes
// read twice change nothing, so the last word overlaps the one before, and
// a text shorter than a word is read as two overlapping halves (4 to 7
// bytes) or as its first, middle and last byte in a word of spaces (1 to 3
// bytes), which flag neither: most marker texts are that short.
struct TextFlags {
  bool high;
  bool control;
};
TextFlags ScanText(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  constexpr std::uint64_t kSpaces = 0x2020202020202020u;
  constexpr size_t kWord = sizeof(std::uint64_t);
  const char* const p = text.data();
  const size_t size = text.size();
  std::uint64_t high = 0, control = 0;
  const auto add = [&high, &control](std::uint64_t word) {
    high |= word;
    control |= (word - kSpaces) & ~word;
  };
  if (size >= kWord) {
    std::uint64_t word;
    for (size_t i = 0; i + kWord <= size; i += kWord) {
      std::memcpy(&word, p + i, kWord);
      add(word);
    }
    std::memcpy(&word, p + size - kWord, kWord);
    add(word);
  } else if (size >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + size - 4, 4);
    add(std::uint64_t{first} | std::uint64_t{last} << 32);
  } else if (size != 0) {
    const auto byte = [p](size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    add(byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16 | (kSpaces << 24));
  }
  return TextFlags{(high & kHighBits) != 0, (control & kHighBits) != 0};
}

// Every text must be storable in a tree that serializes as XML: valid UTF-8,
// no NUL, no other C0 control but tab, LF and CR. One quick scan flags the
// texts that need a closer look (only those with a control byte, or not
// plain ASCII); the closer look finds what is wrong.
void CheckText(std::string_view text, size_t recordIndex, const QName* field) {
  const TextFlags flags = ScanText(text);
  if (flags.control) {
    for (char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c == 0) RejectText(kXMPErr_BadUnicode, recordIndex, field, "holds an embedded NUL");
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        RejectText(kXMPErr_BadValue, recordIndex, field, "holds a control character that XML cannot represent");
      }
    }
  }
  if (flags.high && utf8::find_invalid(text.begin(), text.end()) != text.end()) {
    RejectText(kXMPErr_BadUnicode, recordIndex, field, "is not valid UTF-8");
  }
}

struct RecordView {
  XMP_MarkerText text[kMarkerFieldCount] = {};
  const XMP_MarkerCueEntry* cues = nullptr;
  XMP_Uns32 cueCount = 0;
  const void* extension = nullptr;
  size_t index = 0;  // for messages

  bool Has(int k) const { return k == kFieldCuePointParams ? cueCount != 0 : IsPresent(text[k]); }
  bool HasAnything() const {
    for (int k = 0; k < kMarkerFieldCount; ++k)
      if (Has(k)) return true;
    return false;
  }
};

// The byte offsets of a record's text fields, looked up once per write.
struct TextOffsets {
  XMP_Uns32 at[kMarkerFieldCount];
  TextOffsets() {
    for (int k = 0; k < kMarkerFieldCount; ++k) at[k] = k == kFieldCuePointParams ? 0 : TextOffset(k);
  }
};

RecordView ViewRecord(const unsigned char* record, const TextOffsets& offsets, XMP_MarkerCuesGetProc getCues) {
  RecordView v;
  for (int k = 0; k < kMarkerFieldCount; ++k) {
    if (k != kFieldCuePointParams) v.text[k] = GetRecordText(record, offsets.at[k]);
  }
  const void* firstCue = nullptr;
  XMP_Uns32 count = 0;
  getCues(record, &firstCue, &count);
  if (count != 0 && firstCue == nullptr) throw XMP_Error(kXMPErr_BadParam, "Cue point getter gave no entries");
  v.cues = static_cast<const XMP_MarkerCueEntry*>(firstCue);
  v.cueCount = count;
  std::memcpy(&v.extension, record + kXMP_MarkerExtensionOffset, sizeof v.extension);
  return v;
}

// The nodes below are built in place, in the vector that holds them, so
// that no node is made and then moved into its parent.

// Appends a text field, checked; shape (may be null) gives the form bits and
// qualifiers it had.
void AddTextNode(NodeChildren* siblings, const QName* name, std::string_view text, const Node* shape,
                 size_t recordIndex) {
  CheckText(text, recordIndex, name);
  Node& n = siblings->emplace_back(name, 0);
  // Copied straight into the node's own storage: no text in between.
  n.value = text;
  if (shape != nullptr) {
    n.options = shape->options & (kXMP_PropValueIsURI | kQualifierBits);
    n.qualifiers = shape->qualifiers;
  }
}

void AddCueItem(NodeChildren* items, const XMP_MarkerCueEntry& entry, const CueItemShadow* shadow,
                const MarkerNames& names, size_t recordIndex) {
  const std::string_view key = View(entry.key), value = View(entry.value);
  if (shadow != nullptr && shadow->whole && key.empty() && value.empty()) {
    items->push_back(shadow->item);
    return;
  }
  Node& item = items->emplace_back(nullptr, kXMP_PropValueIsStruct);
  item.children.reserve(2 + (shadow != nullptr ? shadow->fields.size() : 0));
  bool doneKey = false, doneValue = false;
  if (shadow != nullptr && !shadow->whole) {
    item.options |= shadow->item.options & kQualifierBits;
    item.qualifiers = shadow->item.qualifiers;
    for (const MarkerFieldSlot& slot : shadow->fields) {
      const QName* n = slot.node.name;
      const bool isKey = n == names.cueKey, isValue = n == names.cueValue;
      bool* done = isKey ? &doneKey : isValue ? &doneValue : nullptr;
      const std::string_view text = isKey ? key : value;
      if (done != nullptr && !*done && !text.empty()) {
        AddTextNode(&item.children, n, text, slot.placeholder ? &slot.node : nullptr, recordIndex);
        *done = true;
      } else if (!slot.placeholder) {
        item.children.push_back(slot.node);
      }
    }
  }
  if (!doneKey && !key.empty()) AddTextNode(&item.children, names.cueKey, key, nullptr, recordIndex);
  if (!doneValue && !value.empty()) AddTextNode(&item.children, names.cueValue, value, nullptr, recordIndex);
}

void AddCueArray(NodeChildren* fields, const RecordView& v, const Node* shape,
                 const std::vector<CueItemShadow>* shadows, const MarkerNames& names) {
  Node& array = fields->emplace_back(names.field[kFieldCuePointParams], kSeqForm);
  if (shape != nullptr) {
    array.options = (shape->options & (kXMP_PropCompositeMask | kQualifierBits)) | kXMP_PropValueIsArray;
    array.qualifiers = shape->qualifiers;
  }
  array.children.reserve(v.cueCount);
  for (XMP_Uns32 i = 0; i < v.cueCount; ++i) {
    const CueItemShadow* shadow = (shadows != nullptr && i < shadows->size()) ? &(*shadows)[i] : nullptr;
    AddCueItem(&array.children, v.cues[i], shadow, names, v.index);
  }
}

void AddField(NodeChildren* fields, const RecordView& v, int k, const Node* shape, const MarkerExtension* ext,
              const MarkerNames& names) {
  if (k == kFieldCuePointParams) {
    AddCueArray(fields, v, shape, ext ? &ext->cueItems : nullptr, names);
  } else {
    AddTextNode(fields, names.field[k], View(v.text[k]), shape, v.index);
  }
}

void AddMarker(NodeChildren* items, const RecordView& v, const MarkerExtension* ext, const MarkerNames& names) {
  if (ext != nullptr && ext->wholeItem && !v.HasAnything()) {
    items->push_back(ext->item);
    return;
  }
  Node& marker = items->emplace_back(nullptr, kXMP_PropValueIsStruct);
  size_t present = 0;
  for (int k = 0; k < kMarkerFieldCount; ++k) present += v.Has(k) ? 1 : 0;
  marker.children.reserve(present + (ext != nullptr ? ext->fields.size() : 0));
  if (ext == nullptr) {
    // A marker made by the program: its fields in the usual order.
    for (int k = 0; k < kMarkerFieldCount; ++k) {
      if (k == kFieldCuePointParams) {
        if (v.cueCount != 0) AddCueArray(&marker.children, v, nullptr, nullptr, names);
      } else if (IsPresent(v.text[k])) {
        AddTextNode(&marker.children, names.field[k], View(v.text[k]), nullptr, v.index);
      }
    }
    return;
  }
  bool done[kMarkerFieldCount] = {};
  if (!ext->wholeItem) {
    marker.options |= ext->item.options & kQualifierBits;
    marker.qualifiers = ext->item.qualifiers;
    for (const MarkerFieldSlot& slot : ext->fields) {
      const int k = names.FieldOf(slot.node.name);
      if (k != kNotAMarkerField && !done[k] && v.Has(k)) {
        // Placeholders keep their qualifiers; the record wins over a whole copy.
        const bool shaped = slot.placeholder;
        AddField(&marker.children, v, k, shaped ? &slot.node : nullptr, shaped ? ext : nullptr, names);
        done[k] = true;
      } else if (!slot.placeholder) {
        marker.children.push_back(slot.node);
      }
    }
  }
  for (int k = 0; k < kMarkerFieldCount; ++k) {
    if (!done[k] && v.Has(k)) AddField(&marker.children, v, k, nullptr, nullptr, names);
  }
}

// The texts of a record usually lie scattered in another tree; fetching
// them a few records ahead hides most of the cache misses.
constexpr XMP_Uns32 kPrefetchDistance = 4;
void PrefetchTexts(const unsigned char* record, const TextOffsets& offsets) {
  for (int k = 0; k < kMarkerFieldCount; ++k) {
    if (k == kFieldCuePointParams) continue;
    const XMP_MarkerText t = GetRecordText(record, offsets.at[k]);
    if (t.ptr != nullptr) __builtin_prefetch(t.ptr);
  }
}

}  // namespace

NodeChildren BuildMarkerItems(XMP_Uns32 count, const unsigned char* firstRecord, XMP_MarkerCuesGetProc getCues,
                              NamespacePins* treePins) {
  NodeChildren items;
  items.reserve(count);
  AppendMarkerItems(&items, count, firstRecord, getCues, 0, treePins);
  return items;
}

void AppendMarkerItems(NodeChildren* items, XMP_Uns32 count, const unsigned char* firstRecord,
                       XMP_MarkerCuesGetProc getCues, size_t firstNumber, NamespacePins* treePins) {
  const MarkerNames& names = TheMarkerNames();
  std::vector<const void*> extensionPointers(count);
  for (XMP_Uns32 i = 0; i < count; ++i) {
    std::memcpy(&extensionPointers[i], firstRecord + size_t{i} * kXMP_MarkerRecordSize + kXMP_MarkerExtensionOffset,
                sizeof(void*));
  }
  const std::vector<const MarkerExtension*> extensions = LookUpMarkerExtensions(extensionPointers);
  const NamespacePins* adopted = nullptr;  // the extensions of one read share their pins
  for (const MarkerExtension* ext : extensions) {
    if (ext == nullptr || ext->pins == nullptr || ext->pins.get() == adopted) continue;
    adopted = ext->pins.get();
    treePins->Adopt(*adopted);
  }
  const TextOffsets offsets;
  for (XMP_Uns32 i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count) {
      PrefetchTexts(firstRecord + size_t{i + kPrefetchDistance} * kXMP_MarkerRecordSize, offsets);
    }
    RecordView v = ViewRecord(firstRecord + size_t{i} * kXMP_MarkerRecordSize, offsets, getCues);
    v.index = firstNumber + i;
    AddMarker(items, v, extensions[i], names);
  }
}

}  // namespace xmptk
