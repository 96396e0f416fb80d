/*
 * Binds a document's metadata and maintains its IDs, dates and event history as it is created,
 * branched and saved. A document must be bound first, by NewXMP, OpenXMP or as the derived side of
 * BranchXMP; operations that need one get it through Bound, which throws otherwise. NoteChange
 * collects part names, and PrepareForSave turns them into one "saved" event with a fresh
 * InstanceID. HasPartChanged and GetPartChangeID read the history to tell when parts last changed.
 */
#include "docops/DocOpsImpl.h"

#include <algorithm>
#include <utility>

#include "docops/DocIdentity.h"
#include "docops/PartNames.h"
#include "xmptoolkit/TXMPUtils.h"

namespace xmptk {
namespace {

constexpr const char* kDocumentID = "xmpMM:DocumentID";
constexpr const char* kOriginalDocumentID = "xmpMM:OriginalDocumentID";
constexpr const char* kInstanceID = "xmpMM:InstanceID";
constexpr const char* kDerivedFrom = "xmpMM:DerivedFrom";
constexpr const char* kHistoryPath = "xmpMM:History";

HistoryEvent MakeEvent(const char* action, const std::string& instanceID, const std::string& when) {
  HistoryEvent event;
  event.action = action;
  event.instanceID = instanceID;
  event.when = when;
  event.softwareAgent = GetAppName();
  return event;
}

// Creates the document IDs that are missing; true when it created any.
bool CreateMissingDocumentIDs(DocMeta* meta) {
  // Fills gaps only. The original ID is copied from the DocumentID, whether that was found or just
  // made, so a document with only DocumentID "A" also gets "A" as its original.
  bool created = false;
  std::string documentID = GetText(*meta, kXMP_NS_XMP_MM, kDocumentID);
  if (documentID.empty()) {
    documentID = CreateDocID(kDocumentIDPrefix);
    meta->SetProperty(kXMP_NS_XMP_MM, kDocumentID, documentID.c_str());
    created = true;
  }
  if (GetText(*meta, kXMP_NS_XMP_MM, kOriginalDocumentID).empty()) {
    meta->SetProperty(kXMP_NS_XMP_MM, kOriginalDocumentID, documentID.c_str());
    created = true;
  }
  return created;
}

}  // namespace

DocMeta& DocOpsImpl::Bound(const char* operation) {
  if (!m_meta) {
    throw XMP_Error(kXMPErr_BadObject,
                    (std::string(operation) + " needs a document bound by NewXMP or OpenXMP").c_str());
  }
  return *m_meta;
}
// The cast only reuses the check above, which modifies nothing, and the result is const again for
// the caller.
const DocMeta& DocOpsImpl::Bound(const char* operation) const { return const_cast<DocOpsImpl*>(this)->Bound(operation); }

void DocOpsImpl::Bind(DocMeta meta) {
  m_meta = std::move(meta);
  // Parts noted for the previous document must not appear in the history of the new one.
  m_changedParts.clear();
  m_reasonPtrs.clear();
}

void DocOpsImpl::NewXMP(XMPMetaRef xmpRef) {
  if (xmpRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null TXMPMeta pointer passed to NewXMP");
  DocMeta meta(xmpRef);
  const std::string documentID = CreateDocID(kDocumentIDPrefix);
  const std::string instanceID = CreateDocID(kInstanceIDPrefix);
  const std::string now = NowAsXMPDate();
  meta.SetProperty(kXMP_NS_XMP_MM, kDocumentID, documentID.c_str());
  meta.SetProperty(kXMP_NS_XMP_MM, kOriginalDocumentID, documentID.c_str());
  meta.SetProperty(kXMP_NS_XMP_MM, kInstanceID, instanceID.c_str());
  // The metadata passed in may already carry a parent reference and events. Both are removed
  // before the append, so "created" starts a new history.
  meta.DeleteProperty(kXMP_NS_XMP_MM, kDerivedFrom);
  meta.DeleteProperty(kXMP_NS_XMP_MM, kHistoryPath);
  AppendHistoryEvent(&meta, MakeEvent("created", instanceID, now));
  meta.SetProperty(kXMP_NS_XMP, "xmp:MetadataDate", now.c_str());
  // Binding comes last, so an exception above keeps the previous binding and its noted changes.
  Bind(std::move(meta));
}

void DocOpsImpl::OpenXMP(XMPMetaRef xmpRef) {
  if (xmpRef == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null TXMPMeta pointer passed to OpenXMP");
  Bind(DocMeta(xmpRef));
}

void DocOpsImpl::BranchXMP(DocOpsImpl* derived, XMPMetaRef derivedMetaRef) const {
  if (derived == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null derived TXMPDocOps pointer passed to BranchXMP");
  const DocMeta& source = Bound("BranchXMP");
  CheckHistoryIsArray(source);

  // Build the derived tree in a private copy first, so a failure changes
  // nothing the caller holds.
  DocMeta branch = source.Clone();
  const std::string sourceInstanceID = GetText(source, kXMP_NS_XMP_MM, kInstanceID);
  const std::string sourceDocumentID = GetText(source, kXMP_NS_XMP_MM, kDocumentID);
  const std::string sourceOriginalID = GetText(source, kXMP_NS_XMP_MM, kOriginalDocumentID);
  const std::string documentID = CreateDocID(kDocumentIDPrefix);
  const std::string instanceID = CreateDocID(kInstanceIDPrefix);
  const std::string now = NowAsXMPDate();

  branch.SetProperty(kXMP_NS_XMP_MM, kDocumentID, documentID.c_str());
  branch.SetProperty(kXMP_NS_XMP_MM, kInstanceID, instanceID.c_str());
  // An original ID in the source is already in the clone. Otherwise the source's DocumentID takes
  // that role, or the new DocumentID when the source has neither.
  if (sourceOriginalID.empty()) {
    const std::string& original = sourceDocumentID.empty() ? documentID : sourceDocumentID;
    branch.SetProperty(kXMP_NS_XMP_MM, kOriginalDocumentID, original.c_str());
  }
  // Deleting first ensures that no fields of the source's own parent reference remain in the new
  // struct.
  branch.DeleteProperty(kXMP_NS_XMP_MM, kDerivedFrom);
  branch.SetProperty(kXMP_NS_XMP_MM, kDerivedFrom, nullptr, kXMP_PropValueIsStruct);
  const std::pair<const char*, const std::string*> refFields[] = {
      {"instanceID", &sourceInstanceID}, {"documentID", &sourceDocumentID}, {"originalDocumentID", &sourceOriginalID}};
  for (const auto& field : refFields) {
    // IDs the source lacks are left out rather than written as empty fields.
    if (!field.second->empty()) {
      branch.SetStructField(kXMP_NS_XMP_MM, kDerivedFrom, kXMP_NS_XMP_ResourceRef, field.first,
                            field.second->c_str());
    }
  }
  AppendHistoryEvent(&branch, MakeEvent("derived", instanceID, now));
  branch.SetProperty(kXMP_NS_XMP, "xmp:MetadataDate", now.c_str());

  if (derivedMetaRef == nullptr) {
    derived->Bind(std::move(branch));
    return;
  }
  DocMeta target(derivedMetaRef);
  // Copy the branch over the target's whole top level.
  target.Erase();
  TXMPUtils<std::string>::DuplicateSubtree(branch, &target, "*", "*", "*", "*");
  derived->Bind(std::move(target));
}

void DocOpsImpl::PrepareForSave() {
  DocMeta& meta = Bound("PrepareForSave");
  // With no noted parts, a save changes nothing: no new InstanceID, event or dates.
  if (m_changedParts.empty()) return;
  CheckHistoryIsArray(meta);
  std::string changed;
  for (const std::string& part : m_changedParts) {
    // Parts "a" and "b" are recorded as "a;b".
    if (!changed.empty()) changed += ';';
    changed += part;
  }
  CreateMissingDocumentIDs(&meta);
  const std::string instanceID = CreateDocID(kInstanceIDPrefix);
  const std::string now = NowAsXMPDate();
  // The property and the event must carry the same InstanceID, because HasPartChanged takes a
  // difference between them as a save missing from the history.
  meta.SetProperty(kXMP_NS_XMP_MM, kInstanceID, instanceID.c_str());
  HistoryEvent event = MakeEvent("saved", instanceID, now);
  event.changed = changed;
  event.hasChanged = true;
  AppendHistoryEvent(&meta, event);
  meta.SetProperty(kXMP_NS_XMP, "xmp:MetadataDate", now.c_str());
  meta.SetProperty(kXMP_NS_XMP, "xmp:ModifyDate", now.c_str());
  // Cleared only after all the writes, so an exception above keeps the parts for another attempt.
  m_changedParts.clear();
  m_reasonPtrs.clear();
}

void DocOpsImpl::NoteChange(const XMP_StringPtr* partNames, XMP_Index partCount) {
  Bound("NoteChange");
  std::vector<std::string> parts = CopyPartNames(partNames, partCount);
  for (std::string& part : parts) {
    // A part noted repeatedly is kept once, in the order of first mention.
    if (std::find(m_changedParts.begin(), m_changedParts.end(), part) == m_changedParts.end()) {
      m_changedParts.push_back(std::move(part));
    }
  }
  m_reasonPtrs.clear();
}

XMP_TriState DocOpsImpl::HasPartChanged(const char* prevInstanceID, const XMP_StringPtr* partNames,
                                        XMP_Index partCount) const {
  const DocMeta& meta = Bound("HasPartChanged");
  if (prevInstanceID == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null previous instance ID");
  const std::vector<std::string> parts = CopyPartNames(partNames, partCount);
  if (*prevInstanceID == 0) return kXMPTS_Maybe;

  const std::vector<HistoryEvent> events = ReadHistory(meta);
  const std::string currentID = GetText(meta, kXMP_NS_XMP_MM, kInstanceID);
  size_t start = events.size();
  // Searching from the newest event means that a repeated ID starts from its latest occurrence.
  for (size_t i = events.size(); i-- > 0;) {
    if (events[i].instanceID == prevInstanceID) {
      start = i;
      break;
    }
  }
  // The ID is not in the history. If it is still the current one nothing newer is recorded,
  // otherwise the answer cannot be known.
  if (start == events.size()) return currentID == prevInstanceID ? kXMPTS_No : kXMPTS_Maybe;

  bool unknown = false;
  for (size_t i = start + 1; i < events.size(); ++i) {
    // An event without a changed list cannot rule the parts out, so it turns a No into Maybe, but
    // a later matching list still gives Yes. With events A, B without a list and C naming the
    // part, asking from A gives Yes; asking from C gives No if C is current.
    if (!events[i].hasChanged) {
      unknown = true;
    } else if (ChangedListMatches(events[i].changed, parts)) {
      return kXMPTS_Yes;
    }
  }
  // A save that left no event shows as an InstanceID the history never named.
  if (!currentID.empty() && currentID != events.back().instanceID) unknown = true;
  return unknown ? kXMPTS_Maybe : kXMPTS_No;
}

bool DocOpsImpl::GetPartChangeID(const XMP_StringPtr* partNames, XMP_Index partCount, std::string* changeID) const {
  const DocMeta& meta = Bound("GetPartChangeID");
  const std::vector<std::string> parts = CopyPartNames(partNames, partCount);
  const std::vector<HistoryEvent> events = ReadHistory(meta);
  for (size_t i = events.size(); i-- > 0;) {
    const HistoryEvent& event = events[i];
    if (event.instanceID.empty()) continue;
    // Going from newest to oldest, this stops at the latest event that changed the parts or,
    // having no list, may have changed them. *changeID is left alone when nothing qualifies.
    if (!event.hasChanged || ChangedListMatches(event.changed, parts)) {
      if (changeID) *changeID = event.instanceID;
      return true;
    }
  }
  return false;
}

bool DocOpsImpl::EnsureIDsExist() {
  DocMeta& meta = Bound("EnsureIDsExist");
  // Unlike PrepareForSave, this adds no history event and leaves the noted parts as they are.
  bool created = CreateMissingDocumentIDs(&meta);
  if (GetText(meta, kXMP_NS_XMP_MM, kInstanceID).empty()) {
    meta.SetProperty(kXMP_NS_XMP_MM, kInstanceID, CreateDocID(kInstanceIDPrefix).c_str());
    created = true;
  }
  return created;
}

bool DocOpsImpl::IsDirty(XMP_Index* reasonCount, XMP_StringPtr** dirtyReasons) const {
  // The array and strings handed out belong to this object. They hold only until the next IsDirty,
  // NoteChange or rebinding, or a PrepareForSave that records parts. With nothing noted, the count
  // is 0 and the array null.
  m_reasonPtrs.clear();
  for (const std::string& part : m_changedParts) m_reasonPtrs.push_back(part.c_str());
  if (reasonCount) *reasonCount = static_cast<XMP_Index>(m_reasonPtrs.size());
  if (dirtyReasons) *dirtyReasons = m_reasonPtrs.empty() ? nullptr : m_reasonPtrs.data();
  return !m_changedParts.empty();
}

}  // namespace xmptk
