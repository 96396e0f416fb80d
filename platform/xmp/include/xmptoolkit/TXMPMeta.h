#ifndef XMPTOOLKIT_TXMPMETA_H
#define XMPTOOLKIT_TXMPMETA_H

// TXMPMeta: a client-side handle on one XMP metadata tree of the toolkit.
//
// Handle semantics: copy construction and assignment share the same tree (its
// reference count goes up); destroying one handle leaves the others valid.
// Clone() makes an independent deep copy; Erase() removes every property.
//
// Paths. A property name (propName, arrayName, structName) is a path:
//   ns:Name                  top-level property in schemaNS
//   A/ns:f                   field of struct A
//   A[3], A[last()]          array item (counting from 1)
//   A/?xml:lang, A/?ns:q     qualifier of A
//   A[xml:lang='x-default']  alt-text item by language
// nested in any order, e.g. "xmpDM:Tracks[2]/xmpDM:markers[last()]/xmpDM:name".
// The first step's prefix must belong to schemaNS. Every prefix must be
// registered (RegisterNamespace or the standard set): an unregistered prefix,
// or an unknown schemaNS, raises XMP_Error kXMPErr_BadSchema (101); a
// malformed path raises kXMPErr_BadXPath (102). Reading a missing property is
// not an error (false / 0); writing creates missing parents (an index step
// creates nothing except the "one past the end" item of an existing array).
//
// Parsing (ParseFromBuffer, the buffer constructor): RDF/XML, with or without
// the x:xmpmeta wrapper and the xpacket processing instructions, in UTF-8.
// A failure raises XMP_Error 201 (bad XML), 202 (bad RDF), 203 (bad XMP:
// nesting deeper than 256 elements, packet bigger than 1 GiB), 205 (invalid
// UTF-8 or NUL bytes), with line and column, and leaves the object unchanged;
// success replaces the whole tree. DOCTYPE declarations are refused (201), no
// entity is ever fetched. Namespaces unknown to the registry are registered
// with the file's prefix (or "prefix_N_" when that prefix is taken) for as
// long as a tree holding them (the parsed one, a Clone, a DuplicateSubtree
// target, an iterator) lives; asking for one (GetNamespacePrefix/URI,
// RegisterNamespace, a path naming it) registers it for good. So reading
// untrusted packet after packet does not grow the registry.
// kXMP_ParseMoreBuffers is not supported: each call parses a whole packet.
//
// Serializing (SerializeToBuffer) writes into the given string in place (a
// reused string keeps its storage; it is left empty if serializing fails):
// canonical RDF/XML in UTF-8, one rdf:Description per schema, element form
// throughout. Without kXMP_OmitPacketWrapper the packet is wrapped in xpacket
// instructions and followed by `padding` bytes of white space (2048 when
// padding is 0); with it, no wrapper and no padding.
//
// Threads: distinct trees may be used from distinct threads at once; one tree
// (and all handles sharing it) by one thread at a time.

#include <cstddef>

#include "xmptoolkit/TXMPClientGlue.h"
#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

template <class tStringObj>
class TXMPMeta {
 public:
  // Toolkit life cycle, reference-counted. Every call works before
  // Initialize (the registry is set up lazily); Initialize returns true.
  static bool Initialize() {
    xmptk_client::ResultRecord r;
    WXMPMeta_Initialize_1(&r);
    r.Check();
    return r.int32Result != 0;
  }
  static void Terminate() { WXMPMeta_Terminate_1(); }

  // Namespace registry. RegisterNamespace returns true when suggestedPrefix
  // was taken as it is; registeredPrefix (may be null) receives the prefix in
  // use, with the ":" at its end left off.
  static bool RegisterNamespace(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix,
                                tStringObj* registeredPrefix) {
    xmptk_client::ResultRecord r;
    WXMPMeta_RegisterNamespace_1(namespaceURI, suggestedPrefix, registeredPrefix,
                                 &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
    return r.int32Result != 0;
  }
  // Prefix of a URI, without ":"; false (and no output) when not registered.
  static bool GetNamespacePrefix(XMP_StringPtr namespaceURI, tStringObj* namespacePrefix) {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetNamespacePrefix_1(namespaceURI, namespacePrefix, &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
    return r.int32Result != 0;
  }
  // URI of a prefix (a trailing ":" is allowed); false when not registered.
  static bool GetNamespaceURI(XMP_StringPtr namespacePrefix, tStringObj* namespaceURI) {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetNamespaceURI_1(namespacePrefix, namespaceURI, &xmptk_client::SetClientString<tStringObj>, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // ---- construction, handles
  TXMPMeta() : m_ref(NewRef()) {}
  TXMPMeta(const TXMPMeta& other) : m_ref(other.m_ref) { WXMPMeta_IncrementRefCount_1(m_ref); }
  // Parses buffer (size bytes, or kXMP_UseNullTermination) into a new tree.
  TXMPMeta(XMP_StringPtr buffer, XMP_StringLen size) : m_ref(NewRef()) {
    try {
      ParseFromBuffer(buffer, size, 0);
    } catch (...) {
      WXMPMeta_DecrementRefCount_1(m_ref);
      throw;
    }
  }
  // Takes a new handle on an existing tree (the count goes up).
  explicit TXMPMeta(XMPMetaRef xmpRef) : m_ref(xmpRef) { WXMPMeta_IncrementRefCount_1(m_ref); }
  TXMPMeta& operator=(const TXMPMeta& other) {
    if (m_ref != other.m_ref) {
      WXMPMeta_IncrementRefCount_1(other.m_ref);
      WXMPMeta_DecrementRefCount_1(m_ref);
      m_ref = other.m_ref;
    }
    return *this;
  }
  ~TXMPMeta() { WXMPMeta_DecrementRefCount_1(m_ref); }

  XMPMetaRef GetInternalRef() const { return m_ref; }

  // An independent deep copy of the whole tree (options are ignored).
  TXMPMeta Clone(XMP_OptionBits options = 0) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_Clone_1(m_ref, options, &r);
    r.Check();
    TXMPMeta copy(static_cast<XMPMetaRef>(r.ptrResult));
    WXMPMeta_DecrementRefCount_1(static_cast<XMPMetaRef>(r.ptrResult));  // copy holds the only count
    return copy;
  }
  // Removes every property; the tree (and every handle on it) stays.
  void Erase() {
    xmptk_client::ResultRecord r;
    WXMPMeta_Erase_1(m_ref, &r);
    r.Check();
  }

  // ---- parsing and serializing
  void ParseFromBuffer(XMP_StringPtr buffer, XMP_StringLen bufferSize, XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_ParseFromBuffer_1(m_ref, buffer, bufferSize, options, &r);
    r.Check();
  }
  void SerializeToBuffer(tStringObj* rdfString, XMP_OptionBits options = 0, XMP_StringLen padding = 0) const {
    SerializeToBuffer(rdfString, options, padding, "", "", 0);
  }
  // newline and indent: null or "" for "\n" and a single space.
  void SerializeToBuffer(tStringObj* rdfString, XMP_OptionBits options, XMP_StringLen padding,
                         XMP_StringPtr newline, XMP_StringPtr indent = "", XMP_Index baseIndent = 0) const {
    xmptk_client::ResultRecord r;
    if (rdfString == 0) {  // serialized for its checks only
      WXMPMeta_SerializeToBuffer_1(m_ref, 0, 0, options, padding, newline, indent, baseIndent, &r);
    } else {  // written in place: a reused string keeps its storage, a new one is sized once
      WXMPMeta_SerializeIntoString_2(m_ref, rdfString, &xmptk_client::ResizeClientString<tStringObj>,
                                     xmptk_client::ReserveProc<tStringObj>::value, options, padding, newline, indent,
                                     baseIndent, &r);
    }
    r.Check();
  }

  // ---- simple access. Outputs (value, options) may be null.
  bool GetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, tStringObj* propValue,
                   XMP_OptionBits* options) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetProperty_1(m_ref, schemaNS, propName, propValue, &xmptk_client::SetClientString<tStringObj>,
                           options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  // Sets a simple value, or creates a struct / array when options say so
  // (kXMP_PropValueIsStruct, kXMP_PropValueIsArray | form bits; value null).
  void SetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr propValue,
                   XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_SetProperty_1(m_ref, schemaNS, propName, propValue, options, &r);
    r.Check();
  }
  void SetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, const tStringObj& propValue,
                   XMP_OptionBits options = 0) {
    SetProperty(schemaNS, propName, propValue.c_str(), options);
  }
  // Deleting an absent property is no error.
  void DeleteProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName) {
    xmptk_client::ResultRecord r;
    WXMPMeta_DeleteProperty_1(m_ref, schemaNS, propName, &r);
    r.Check();
  }
  bool DoesPropertyExist(XMP_StringPtr schemaNS, XMP_StringPtr propName) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_DoesPropertyExist_1(m_ref, schemaNS, propName, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // ---- arrays. Indexes count from 1; kXMP_ArrayLastItem (-1) is the last.
  bool GetArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex, tStringObj* itemValue,
                    XMP_OptionBits* options) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetArrayItem_1(m_ref, schemaNS, arrayName, itemIndex, itemValue,
                            &xmptk_client::SetClientString<tStringObj>, options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  // Replaces item itemIndex, or appends when itemIndex is count + 1.
  void SetArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex, XMP_StringPtr itemValue,
                    XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_SetArrayItem_1(m_ref, schemaNS, arrayName, itemIndex, itemValue, options, &r);
    r.Check();
  }
  // Appends an item; the array is created with arrayOptions (which must name
  // an array form) when it does not exist yet.
  void AppendArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                       XMP_StringPtr itemValue, XMP_OptionBits itemOptions = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_AppendArrayItem_1(m_ref, schemaNS, arrayName, arrayOptions, itemValue, itemOptions, &r);
    r.Check();
  }
  void AppendArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                       const tStringObj& itemValue, XMP_OptionBits itemOptions = 0) {
    AppendArrayItem(schemaNS, arrayName, arrayOptions, itemValue.c_str(), itemOptions);
  }
  void DeleteArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex) {
    xmptk_client::ResultRecord r;
    WXMPMeta_DeleteArrayItem_1(m_ref, schemaNS, arrayName, itemIndex, &r);
    r.Check();
  }
  // 0 for an absent array; kXMPErr_BadXPath when the property is no array.
  XMP_Index CountArrayItems(XMP_StringPtr schemaNS, XMP_StringPtr arrayName) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_CountArrayItems_1(m_ref, schemaNS, arrayName, &r);
    r.Check();
    return static_cast<XMP_Index>(r.int32Result);
  }

  // ---- struct fields
  bool GetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, tStringObj* fieldValue, XMP_OptionBits* options) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetStructField_1(m_ref, schemaNS, structName, fieldNS, fieldName, fieldValue,
                              &xmptk_client::SetClientString<tStringObj>, options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, XMP_StringPtr fieldValue, XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_SetStructField_1(m_ref, schemaNS, structName, fieldNS, fieldName, fieldValue, options, &r);
    r.Check();
  }
  void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, const tStringObj& fieldValue, XMP_OptionBits options = 0) {
    SetStructField(schemaNS, structName, fieldNS, fieldName, fieldValue.c_str(), options);
  }
  void DeleteStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                         XMP_StringPtr fieldName) {
    xmptk_client::ResultRecord r;
    WXMPMeta_DeleteStructField_1(m_ref, schemaNS, structName, fieldNS, fieldName, &r);
    r.Check();
  }
  bool DoesStructFieldExist(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                            XMP_StringPtr fieldName) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_DoesStructFieldExist_1(m_ref, schemaNS, structName, fieldNS, fieldName, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // ---- qualifiers (xml:lang and rdf:type set the kXMP_PropHasLang /
  // kXMP_PropHasType bits of their property)
  bool GetQualifier(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS, XMP_StringPtr qualName,
                    tStringObj* qualValue, XMP_OptionBits* options) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetQualifier_1(m_ref, schemaNS, propName, qualNS, qualName, qualValue,
                            &xmptk_client::SetClientString<tStringObj>, options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  // The property must exist (kXMPErr_BadXPath otherwise).
  void SetQualifier(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS, XMP_StringPtr qualName,
                    XMP_StringPtr qualValue, XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_SetQualifier_1(m_ref, schemaNS, propName, qualNS, qualName, qualValue, options, &r);
    r.Check();
  }
  void DeleteQualifier(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS,
                       XMP_StringPtr qualName) {
    xmptk_client::ResultRecord r;
    WXMPMeta_DeleteQualifier_1(m_ref, schemaNS, propName, qualNS, qualName, &r);
    r.Check();
  }
  bool DoesQualifierExist(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS,
                          XMP_StringPtr qualName) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_DoesQualifierExist_1(m_ref, schemaNS, propName, qualNS, qualName, &r);
    r.Check();
    return r.int32Result != 0;
  }

  // ---- alt-text. Lookup order: the specific language, then an item whose
  // language starts with genericLang + "-", then "x-default", then the first
  // item. SetLocalizedText replaces the specific language's item (creating
  // it and the array as needed) and keeps x-default in step when it held the
  // same value or is missing.
  bool GetLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                        XMP_StringPtr specificLang, tStringObj* actualLang, tStringObj* itemValue,
                        XMP_OptionBits* options) const {
    xmptk_client::ResultRecord r;
    WXMPMeta_GetLocalizedText_1(m_ref, schemaNS, altTextName, genericLang, specificLang, actualLang, itemValue,
                                &xmptk_client::SetClientString<tStringObj>, options, &r);
    r.Check();
    return r.int32Result != 0;
  }
  void SetLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                        XMP_StringPtr specificLang, XMP_StringPtr itemValue, XMP_OptionBits options = 0) {
    xmptk_client::ResultRecord r;
    WXMPMeta_SetLocalizedText_1(m_ref, schemaNS, altTextName, genericLang, specificLang, itemValue, options, &r);
    r.Check();
  }

 private:
  static XMPMetaRef NewRef() {
    xmptk_client::ResultRecord r;
    WXMPMeta_CTor_1(&r);
    r.Check();
    return static_cast<XMPMetaRef>(r.ptrResult);
  }

  XMPMetaRef m_ref;
};

#endif
