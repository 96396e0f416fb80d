/*
 * Reads the xmpMM:History array into HistoryEvent values and appends new events at its end.
 * Reading composes a path to each item and fetches its fields one by one; writing adds an empty
 * struct item first and then sets its fields through a last() path. A history that is not an array
 * reads as empty but makes CheckHistoryIsArray throw, so that check belongs before an append.
 */
#include "docops/History.h"

#include "xmptoolkit/TXMPUtils.h"

namespace xmptk {
namespace {

constexpr const char* kHistory = "xmpMM:History";

std::string GetEventField(const DocMeta& meta, const std::string& itemPath, const char* field, bool* present) {
  std::string value;
  const bool found = meta.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_ResourceEvent, field,
                                         &value, nullptr);
  if (present) *present = found;
  return found ? value : std::string();
}

void SetEventField(DocMeta* meta, const char* itemPath, const char* field, const std::string& value) {
  meta->SetStructField(kXMP_NS_XMP_MM, itemPath, kXMP_NS_XMP_ResourceEvent, field, value.c_str());
}

}  // namespace

std::string GetText(const DocMeta& meta, const char* ns, const char* path) {
  std::string value;
  XMP_OptionBits options = 0;
  // A struct or array has no text of its own, so it gives "" just as an absent property does.
  if (!meta.GetProperty(ns, path, &value, &options) || (options & kXMP_PropCompositeMask) != 0) return {};
  return value;
}

void CheckHistoryIsArray(const DocMeta& meta) {
  XMP_OptionBits options = 0;
  // An absent history passes the check, because AppendHistoryEvent creates the array.
  if (meta.GetProperty(kXMP_NS_XMP_MM, kHistory, nullptr, &options) && (options & kXMP_PropValueIsArray) == 0) {
    throw XMP_Error(kXMPErr_BadXMP, "xmpMM:History is not an array; no history event can be added");
  }
}

std::vector<HistoryEvent> ReadHistory(const DocMeta& meta) {
  std::vector<HistoryEvent> events;
  XMP_OptionBits options = 0;
  if (!meta.GetProperty(kXMP_NS_XMP_MM, kHistory, nullptr, &options) || (options & kXMP_PropValueIsArray) == 0) {
    return events;
  }
  const XMP_Index count = meta.CountArrayItems(kXMP_NS_XMP_MM, kHistory);
  events.reserve(static_cast<size_t>(count));
  std::string itemPath;
  // XMP array indexes start at 1, so count itself is the last valid index.
  for (XMP_Index i = 1; i <= count; ++i) {
    TXMPUtils<std::string>::ComposeArrayItemPath(kXMP_NS_XMP_MM, kHistory, i, &itemPath);
    HistoryEvent event;
    event.action = GetEventField(meta, itemPath, "action", nullptr);
    event.instanceID = GetEventField(meta, itemPath, "instanceID", nullptr);
    event.when = GetEventField(meta, itemPath, "when", nullptr);
    event.softwareAgent = GetEventField(meta, itemPath, "softwareAgent", nullptr);
    // hasChanged keeps an absent field apart from an empty one; the other fields read as "" in
    // both cases.
    event.changed = GetEventField(meta, itemPath, "changed", &event.hasChanged);
    events.push_back(std::move(event));
  }
  return events;
}

void AppendHistoryEvent(DocMeta* meta, const HistoryEvent& event) {
  meta->AppendArrayItem(kXMP_NS_XMP_MM, kHistory, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered, nullptr,
                        kXMP_PropValueIsStruct);
  // last() means the item just added, so no other item may be appended until its fields are set.
  const char* item = "xmpMM:History[last()]";
  if (!event.action.empty()) SetEventField(meta, item, "action", event.action);
  if (!event.instanceID.empty()) SetEventField(meta, item, "instanceID", event.instanceID);
  if (!event.when.empty()) SetEventField(meta, item, "when", event.when);
  if (!event.softwareAgent.empty()) SetEventField(meta, item, "softwareAgent", event.softwareAgent);
  if (event.hasChanged) SetEventField(meta, item, "changed", event.changed);
}

}  // namespace xmptk
