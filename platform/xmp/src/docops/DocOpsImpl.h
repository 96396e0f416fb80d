#ifndef XMPTOOLKIT_DOCOPS_DOCOPSIMPL_H
#define XMPTOOLKIT_DOCOPS_DOCOPSIMPL_H

// The library-side object behind an XMPDocOpsRef: a reference-counted
// document bound (or not yet) to one metadata tree, with the parts noted as
// changed since the last save. The behaviour is described in TXMPDocOps.h.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "docops/History.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

class DocOpsImpl {
 public:
  std::atomic<long> refCount{1};

  void NewXMP(XMPMetaRef xmpRef);
  void OpenXMP(XMPMetaRef xmpRef);
  void BranchXMP(DocOpsImpl* derived, XMPMetaRef derivedMetaRef) const;
  void PrepareForSave();
  void NoteChange(const XMP_StringPtr* partNames, XMP_Index partCount);
  XMP_TriState HasPartChanged(const char* prevInstanceID, const XMP_StringPtr* partNames,
                              XMP_Index partCount) const;
  bool GetPartChangeID(const XMP_StringPtr* partNames, XMP_Index partCount, std::string* changeID) const;
  bool EnsureIDsExist();
  bool IsDirty(XMP_Index* reasonCount, XMP_StringPtr** dirtyReasons) const;

 private:
  DocMeta& Bound(const char* operation);
  const DocMeta& Bound(const char* operation) const;
  void Bind(DocMeta meta);

  std::optional<DocMeta> m_meta;            // our own handle on the bound tree
  std::vector<std::string> m_changedParts;  // in the order first noted
  mutable std::vector<XMP_StringPtr> m_reasonPtrs;
};

inline DocOpsImpl* DocOpsFromRef(XMPDocOpsRef ref) {
  if (ref == nullptr) throw XMP_Error(kXMPErr_BadObject, "Null XMPDocOps object");
  return reinterpret_cast<DocOpsImpl*>(ref);
}
inline XMPDocOpsRef RefFromDocOps(DocOpsImpl* doc) { return reinterpret_cast<XMPDocOpsRef>(doc); }

}  // namespace xmptk

#endif
