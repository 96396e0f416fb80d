#ifndef XMPTOOLKIT_TXMPITERATOR_H
#define XMPTOOLKIT_TXMPITERATOR_H

// TXMPIterator: visits the nodes of a metadata tree in document order.
//
// Construction takes a snapshot: changing the tree afterwards does not change
// what the iterator reports. The subject is
//   * every schema when schemaNS and propName are null or "": each schema node
//     (namespace, empty path, kXMP_SchemaNode), then below it every property,
//     array item, struct field and qualifier with its full path;
//   * one schema when only schemaNS is given;
//   * one property (any path) when both are given: the property itself, then
//     everything below it. A missing property gives an empty iteration.
// Options:
//   * kXMP_IterJustChildren (0x100): only the direct children of the subject
//     (for a property: its fields or items, not its qualifiers; the subject
//     itself is not reported).
//   * kXMP_IterJustLeafName (0x400): paths are only the last step
//     ("xmpMM:InstanceID", "[2]", "?xml:lang") instead of the full path.
//     0x500 on a struct path lists its fields by qualified name.
//   * kXMP_IterJustLeafNodes (0x200): only nodes without children.
//   * kXMP_IterOmitQualifiers (0x1000): qualifiers are skipped.
// Next fills the outputs that are not null (schemaNS receives the URI of the
// node's schema; value is empty for structs, arrays and schema nodes) and
// returns false at the end. Skip(kXMP_IterSkipSubtree) skips what lies below
// the node Next last returned; Skip(kXMP_IterSkipSiblings) skips its
// remaining siblings as well.

#include "xmptoolkit/TXMPClientGlue.h"
#include "xmptoolkit/TXMPMeta.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

template <class tStringObj>
class TXMPIterator {
 public:
  TXMPIterator(const TXMPMeta<tStringObj>& xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr propName,
               XMP_OptionBits options = 0)
      : m_ref(NewRef(xmpObj, schemaNS, propName, options)) {}
  TXMPIterator(const TXMPMeta<tStringObj>& xmpObj, XMP_StringPtr schemaNS, XMP_OptionBits options = 0)
      : m_ref(NewRef(xmpObj, schemaNS, "", options)) {}
  TXMPIterator(const TXMPMeta<tStringObj>& xmpObj, XMP_OptionBits options = 0)
      : m_ref(NewRef(xmpObj, "", "", options)) {}
  TXMPIterator(const TXMPIterator& other) : m_ref(other.m_ref) { WXMPIterator_IncrementRefCount_1(m_ref); }
  TXMPIterator& operator=(const TXMPIterator& other) {
    if (m_ref != other.m_ref) {
      WXMPIterator_IncrementRefCount_1(other.m_ref);
      WXMPIterator_DecrementRefCount_1(m_ref);
      m_ref = other.m_ref;
    }
    return *this;
  }
  ~TXMPIterator() { WXMPIterator_DecrementRefCount_1(m_ref); }

  bool Next(tStringObj* schemaNS = 0, tStringObj* propPath = 0, tStringObj* propValue = 0,
            XMP_OptionBits* options = 0) {
    xmptk_client::ResultRecord r;
    WXMPIterator_Next_1(m_ref, schemaNS, propPath, propValue, &xmptk_client::SetClientString<tStringObj>, options,
                        &r);
    r.Check();
    return r.int32Result != 0;
  }
  void Skip(XMP_OptionBits options) {
    xmptk_client::ResultRecord r;
    WXMPIterator_Skip_1(m_ref, options, &r);
    r.Check();
  }

 private:
  static XMPIteratorRef NewRef(const TXMPMeta<tStringObj>& xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_OptionBits options) {
    xmptk_client::ResultRecord r;
    WXMPIterator_PropCTor_1(xmpObj.GetInternalRef(), schemaNS, propName, options, &r);
    r.Check();
    return static_cast<XMPIteratorRef>(r.ptrResult);
  }

  XMPIteratorRef m_ref;
};

#endif
