// Construction, binding, saving and the forwarded change tracking of a
// temporal document.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <string>

namespace qelchrono {

namespace {

// Ties a temporal document to its metadata and passes ID, history and change tracking calls on to
// an owned SXMPDocOps. NewXMP or OpenXMP binds the object by storing its own SXMPMeta handle,
// which RequireBound later tests for. Edits to the track, ingredient and pantry lists stay in
// caches and only raise flags. PrepareForSave and BranchXMP put the flagged lists back into the
// metadata before they hand over to SXMPDocOps.
constexpr const char kNullMetaMessage[] = "Null SXMPMeta pointer";

}  // namespace

// The SXMPDocOps exists from the start, so forwarding methods use it without a null test. A null
// m_xmpMetaPtr is the mark of an unbound document.
XMPDocOpsTemporal::XMPDocOpsTemporal()
    : m_hasTrackDataChanged(false),
      m_hasIngredientDataChanged(false),
      m_hasPantryDataChanged(false),
      m_cachedTrackData(false),
      m_cachedIngredientData(false),
      m_cachedPantryData(false),
      m_xmpDocOpsPtr(new SXMPDocOps()),
      m_xmpMetaPtr(nullptr) {}

// Both objects belong to this class. The metadata handle may still be null, which delete accepts.
XMPDocOpsTemporal::~XMPDocOpsTemporal() {
  delete m_xmpDocOpsPtr;
  delete m_xmpMetaPtr;
}

// Callers run this before they touch the lists, so a call on an unbound document throws with the
// caches unchanged.
void XMPDocOpsTemporal::RequireBound(const char* operation) const {
  if (m_xmpMetaPtr == nullptr) {
    const std::string message = std::string("XMPDocOpsTemporal::") + (operation ? operation : "") +
                                ": the document is not bound to metadata (call NewXMP or OpenXMP first)";
    throw XMP_Error(kXMPErr_BadObject, message.c_str(), false);
  }
}

// The old handle is dropped before the argument is tested, so a null xmp throws and leaves the
// document unbound.
void XMPDocOpsTemporal::NewXMP(SXMPMeta* xmp, const char* mimeType, unsigned long options) {
  delete m_xmpMetaPtr;
  m_xmpMetaPtr = nullptr;
  if (xmp == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, kNullMetaMessage, false);
  }
  // Copying an SXMPMeta makes a second handle to the same underlying metadata, not a deep copy as
  // Clone does. Lists written through this handle therefore reach the caller's object.
  m_xmpMetaPtr = new SXMPMeta(*xmp);
  m_xmpDocOpsPtr->NewXMP(xmp, mimeType, static_cast<XMP_OptionBits>(options));
}

void XMPDocOpsTemporal::OpenXMP(SXMPMeta* xmp, const char* mimeType, unsigned long options) {
  OpenXMP(xmp, mimeType, nullptr, options);
}

// The null test comes first here, so a failed call leaves an earlier binding in place.
void XMPDocOpsTemporal::OpenXMP(SXMPMeta* xmp, const char* mimeType, const char* filePath, unsigned long options) {
  if (xmp == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, kNullMetaMessage, false);
  }
  if (m_xmpMetaPtr == nullptr) {
    m_xmpMetaPtr = new SXMPMeta(*xmp);
  }
  m_xmpDocOpsPtr->OpenXMP(xmp, mimeType, filePath, nullptr, static_cast<XMP_OptionBits>(options));
}

void XMPDocOpsTemporal::OpenXMP(SXMPMeta* xmp, const char* mimeType, const char* filePath,
                                XMP_DateTime& fileModTime, unsigned long options) {
  if (xmp == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, kNullMetaMessage, false);
  }
  if (m_xmpMetaPtr == nullptr) {
    m_xmpMetaPtr = new SXMPMeta(*xmp);
  }
  m_xmpDocOpsPtr->OpenXMP(xmp, mimeType, filePath, &fileModTime, static_cast<XMP_OptionBits>(options));
}

// Each list is written only if its own flag is set. Code that edits a cached list must raise that
// flag, or the edit never reaches the metadata.
void XMPDocOpsTemporal::WriteBack() {
  // A list marked without ever being read (IngredientListChanged and
  // PantryListChanged do not read) is read first, so that writing it puts
  // back what the metadata holds instead of an empty cache.
  if (m_hasTrackDataChanged) {
    ReadTrackList();
    WriteTrackList();
  }
  if (m_hasIngredientDataChanged) {
    if (!m_cachedIngredientData) {
      ReadIngredientList();
    }
    WriteIngredientList();
  }
  if (m_hasPantryDataChanged) {
    if (!m_cachedPantryData) {
      ReadPantry();
    }
    WritePantry();
  }
}

void XMPDocOpsTemporal::PrepareForSave(const char* mimeType, unsigned long options) {
  PrepareForSave(mimeType, nullptr, options);
}

void XMPDocOpsTemporal::PrepareForSave(const char* mimeType, const char* filePath, unsigned long options) {
  RequireBound("PrepareForSave");
  // The cached lists have to be in the metadata before SXMPDocOps prepares it for saving.
  WriteBack();
  m_xmpDocOpsPtr->PrepareForSave(mimeType, filePath, nullptr, static_cast<XMP_OptionBits>(options));
}

void XMPDocOpsTemporal::PrepareForSave(const char* mimeType, const char* filePath, XMP_DateTime& fileModTime,
                                       unsigned long options) {
  RequireBound("PrepareForSave");
  WriteBack();
  m_xmpDocOpsPtr->PrepareForSave(mimeType, filePath, &fileModTime, static_cast<XMP_OptionBits>(options));
}

void XMPDocOpsTemporal::BranchXMP(XMPDocOpsTemporal* derivedDoc, SXMPMeta* derivedMeta, const char* mimeType,
                                  unsigned long options) {
  if (derivedDoc == nullptr) {
    throw XMP_Error(kXMPErr_BadParam, "Null derived XMPDocOpsTemporal pointer", false);
  }
  RequireBound("BranchXMP");
  // Pending changes of the parent are settled first, so the branch starts from its current lists.
  // IsDirty also covers changes known only to SXMPDocOps; WriteBack then finds no flag set and
  // writes nothing.
  if (IsDirty()) {
    WriteBack();
    m_xmpDocOpsPtr->PrepareForSave("", nullptr, nullptr, 0);
  }
  m_xmpDocOpsPtr->BranchXMP(derivedDoc->m_xmpDocOpsPtr, derivedMeta, mimeType, static_cast<XMP_OptionBits>(options));
  // If the caller passes the very handle derivedDoc owns, deleting it would destroy the source of
  // the copy, so it is kept. A null derivedMeta leaves derivedDoc unbound.
  if (derivedDoc->m_xmpMetaPtr != derivedMeta) {
    delete derivedDoc->m_xmpMetaPtr;
    derivedDoc->m_xmpMetaPtr = derivedMeta ? new SXMPMeta(*derivedMeta) : nullptr;
  }
}

void XMPDocOpsTemporal::NoteChange(const char* partName) {
  // SXMPDocOps takes an array of names with a count, so a single name is wrapped in an array of
  // one.
  XMP_StringPtr names[1] = {partName};
  m_xmpDocOpsPtr->NoteChange(names, 1);
}

void XMPDocOpsTemporal::NoteChange(std::vector<const char*>& partNames) {
  m_xmpDocOpsPtr->NoteChange(partNames.data(), static_cast<XMP_Index>(partNames.size()));
}

XMP_Int8 XMPDocOpsTemporal::HasPartChanged(const char* prevInstanceID, const char* partName) {
  XMP_StringPtr names[1] = {partName};
  return m_xmpDocOpsPtr->HasPartChanged(prevInstanceID, names, 1);
}

XMP_Int8 XMPDocOpsTemporal::HasPartChanged(const char* prevInstanceID, std::vector<const char*>& partNames) {
  return m_xmpDocOpsPtr->HasPartChanged(prevInstanceID, partNames.data(), static_cast<XMP_Index>(partNames.size()));
}

bool XMPDocOpsTemporal::GetPartChangeID(const char* partName, std::string* changeID) {
  if (changeID == nullptr) {
    return false;
  }
  XMP_StringPtr names[1] = {partName};
  return m_xmpDocOpsPtr->GetPartChangeID(names, 1, changeID);
}

bool XMPDocOpsTemporal::GetPartChangeID(std::vector<const char*>& partNames, std::string* changeID) {
  if (changeID == nullptr) {
    return false;
  }
  return m_xmpDocOpsPtr->GetPartChangeID(partNames.data(), static_cast<XMP_Index>(partNames.size()), changeID);
}

bool XMPDocOpsTemporal::EnsureIDsExist(unsigned long options) {
  return m_xmpDocOpsPtr->EnsureIDsExist(static_cast<XMP_OptionBits>(options));
}

// The three flags count as well because edited lists wait in the caches until WriteBack.
bool XMPDocOpsTemporal::IsDirty() {
  return m_xmpDocOpsPtr->IsDirty(nullptr, nullptr) || m_hasTrackDataChanged || m_hasIngredientDataChanged ||
         m_hasPantryDataChanged;
}

void XMPDocOpsTemporal::SetAppName(const char* appName) { SXMPDocOps::SetAppName(appName); }

void XMPDocOpsTemporal::CreateID(std::string* id, const char* prefix) { SXMPDocOps::CreateID(prefix, id); }

// The list is read before it is flagged, while the two methods below only flag and leave any
// reading to WriteBack.
void XMPDocOpsTemporal::TrackListChanged() {
  ReadTrackList();
  m_hasTrackDataChanged = true;
}

void XMPDocOpsTemporal::IngredientListChanged() { m_hasIngredientDataChanged = true; }

void XMPDocOpsTemporal::PantryListChanged() { m_hasPantryDataChanged = true; }

}  // namespace qelchrono
