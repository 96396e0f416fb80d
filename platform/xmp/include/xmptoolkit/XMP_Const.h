/*
 * Fixes the vocabulary that toolkit clients and the library share across the C boundary: integer
 * widths, option words, namespace strings, error ids and two plain records. A call hands its
 * outcome back in a WXMP_Result, and a message found there becomes an XMP_Error carrying one of
 * the kXMPErr ids. Option groups reuse the same bit values, so an option word means something only
 * together with the call it is passed to: 0x00000010 is a qualifier flag on a property but omits
 * the packet wrapper when serializing.
 */
#ifndef XMPTOOLKIT_XMP_CONST_H
#define XMPTOOLKIT_XMP_CONST_H

// Basic types, option bits, namespace URIs, error ids and the XMP_Error
// exception of the XMP toolkit. Values follow the published XMP conventions so
// that option bits read from one toolkit mean the same in another.

#include <cstdint>
#include <string>

#include "xmptoolkit/XMP_Export.h"

// The exact widths matter because these types sit in structs and signatures that separately built
// client and library code must lay out alike.
typedef int8_t XMP_Int8;
typedef int16_t XMP_Int16;
typedef int32_t XMP_Int32;
typedef int64_t XMP_Int64;
typedef uint8_t XMP_Uns8;
typedef uint16_t XMP_Uns16;
typedef uint32_t XMP_Uns32;
typedef uint64_t XMP_Uns64;
// One byte wide, so the flags in XMP_DateTime take a fixed amount of space whatever size a
// compiler gives bool.
typedef uint8_t XMP_Bool;

typedef const char* XMP_StringPtr;
// Lengths are 32-bit, and the top value is taken by kXMP_UseNullTermination, so the longest length
// that can be stated is 0xFFFFFFFE bytes.
typedef XMP_Uns32 XMP_StringLen;
// Signed so that -1 can stand for the last item; ordinary array positions count from 1.
typedef XMP_Int32 XMP_Index;
typedef XMP_Uns32 XMP_OptionBits;
typedef XMP_Int32 XMP_Status;

// Answer of HasPartChanged: yes, no, or "cannot tell from the history".
typedef XMP_Int8 XMP_TriState;
constexpr XMP_TriState kXMPTS_Yes = 1;
constexpr XMP_TriState kXMPTS_No = 0;
// Nonzero, so a plain truth test would take "cannot tell" for yes; compare with the constants
// instead.
constexpr XMP_TriState kXMPTS_Maybe = -1;

// Lies outside the valid positions, which start at 1, so it has to be tested for before an index
// of 0 or less is rejected.
constexpr XMP_Index kXMP_ArrayLastItem = -1;
// Passed as a length, it asks the callee to measure the text up to its terminating zero.
constexpr XMP_StringLen kXMP_UseNullTermination = 0xFFFFFFFFu;
constexpr XMP_OptionBits kXMP_NoOptions = 0;

// ---------------------------------------------------------------------------
// Property option bits.
constexpr XMP_OptionBits kXMP_PropValueIsURI = 0x00000002u;
constexpr XMP_OptionBits kXMP_PropHasQualifiers = 0x00000010u;
constexpr XMP_OptionBits kXMP_PropIsQualifier = 0x00000020u;
constexpr XMP_OptionBits kXMP_PropHasLang = 0x00000040u;
constexpr XMP_OptionBits kXMP_PropHasType = 0x00000080u;
constexpr XMP_OptionBits kXMP_PropValueIsStruct = 0x00000100u;
constexpr XMP_OptionBits kXMP_PropValueIsArray = 0x00000200u;
// Shares its bit with kXMP_PropValueIsArray, which ordered arrays carry too. An array is unordered
// when that bit is set and kXMP_PropArrayIsOrdered is not.
constexpr XMP_OptionBits kXMP_PropArrayIsUnordered = kXMP_PropValueIsArray;
constexpr XMP_OptionBits kXMP_PropArrayIsOrdered = 0x00000400u;
constexpr XMP_OptionBits kXMP_PropArrayIsAlternate = 0x00000800u;
// The array forms build on each other: a normalized alt-text array carries 0x200, 0x400, 0x800 and
// 0x1000 together, which makes 0x1E00.
constexpr XMP_OptionBits kXMP_PropArrayIsAltText = 0x00001000u;
constexpr XMP_OptionBits kXMP_PropIsAlias = 0x00010000u;
constexpr XMP_OptionBits kXMP_PropHasAliases = 0x00020000u;
constexpr XMP_OptionBits kXMP_PropIsInternal = 0x00040000u;
constexpr XMP_OptionBits kXMP_PropIsStable = 0x00100000u;
constexpr XMP_OptionBits kXMP_PropIsDerived = 0x00200000u;
constexpr XMP_OptionBits kXMP_SchemaNode = 0x80000000u;

// Covers the four array bits, 0x200 + 0x400 + 0x800 + 0x1000 = 0x1E00.
constexpr XMP_OptionBits kXMP_PropArrayFormMask = 0x00001E00u;
// The array bits plus the struct bit 0x100. A form with none of these bits describes a simple
// value.
constexpr XMP_OptionBits kXMP_PropCompositeMask = 0x00001F00u;

// Options of SetProperty and friends.
constexpr XMP_OptionBits kXMP_DeleteExisting = 0x20000000u;

// Parsing and serialization options.
constexpr XMP_OptionBits kXMP_RequireXMPMeta = 0x00000001u;
constexpr XMP_OptionBits kXMP_ParseMoreBuffers = 0x00000002u;
constexpr XMP_OptionBits kXMP_StrictAliasing = 0x00000004u;
constexpr XMP_OptionBits kXMP_OmitPacketWrapper = 0x00000010u;
constexpr XMP_OptionBits kXMP_ReadOnlyPacket = 0x00000020u;
constexpr XMP_OptionBits kXMP_UseCompactFormat = 0x00000040u;
constexpr XMP_OptionBits kXMP_IncludeThumbnailPad = 0x00000100u;
constexpr XMP_OptionBits kXMP_ExactPacketLength = 0x00000200u;
constexpr XMP_OptionBits kXMP_OmitAllFormatting = 0x00000800u;
constexpr XMP_OptionBits kXMP_OmitXMPMetaElement = 0x00001000u;
// Zero, so it cannot be tested with a bitwise and; it only documents the default in a call.
constexpr XMP_OptionBits kXMP_EncodeUTF8 = 0x00000000u;

// Iterator options.
constexpr XMP_OptionBits kXMP_IterClassMask = 0x000000FFu;
// Zero within kXMP_IterClassMask, so the class must be compared after masking rather than tested
// as a bit.
constexpr XMP_OptionBits kXMP_IterProperties = 0x00000000u;
constexpr XMP_OptionBits kXMP_IterJustChildren = 0x00000100u;
constexpr XMP_OptionBits kXMP_IterJustLeafNodes = 0x00000200u;
constexpr XMP_OptionBits kXMP_IterJustLeafName = 0x00000400u;
constexpr XMP_OptionBits kXMP_IterOmitQualifiers = 0x00001000u;
// This value and the next fall inside kXMP_IterClassMask, so in a word that also carries an
// iteration class they would read as part of that class.
constexpr XMP_OptionBits kXMP_IterSkipSubtree = 0x00000001u;
constexpr XMP_OptionBits kXMP_IterSkipSiblings = 0x00000002u;

// Template actions of ApplyTemplate.
constexpr XMP_OptionBits kXMPTemplate_ClearUnnamedProperties = 0x0002u;
constexpr XMP_OptionBits kXMPTemplate_ReplaceExistingProperties = 0x0010u;
constexpr XMP_OptionBits kXMPTemplate_IncludeInternalProperties = 0x0020u;
constexpr XMP_OptionBits kXMPTemplate_AddNewProperties = 0x0040u;
constexpr XMP_OptionBits kXMPTemplate_ReplaceWithDeleteEmpty = 0x0080u;

// Clone options.
constexpr XMP_OptionBits kXMPUtil_DoAllProperties = 0x0001u;

// ---------------------------------------------------------------------------
// Standard namespace URIs.
inline constexpr const char* kXMP_NS_XMP = "http://ns.adobe.com/xap/1.0/";
// The closing slash or # belongs to a URI: RDF joins the URI and the local name directly, and a
// string without it names a different namespace.
inline constexpr const char* kXMP_NS_XMP_Rights = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr const char* kXMP_NS_XMP_MM = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr const char* kXMP_NS_XMP_BJ = "http://ns.adobe.com/xap/1.0/bj/";
inline constexpr const char* kXMP_NS_XMP_T = "http://ns.adobe.com/xap/1.0/t/";
inline constexpr const char* kXMP_NS_XMP_T_PG = "http://ns.adobe.com/xap/1.0/t/pg/";
inline constexpr const char* kXMP_NS_XMP_G_IMG = "http://ns.adobe.com/xap/1.0/g/img/";
inline constexpr const char* kXMP_NS_XMP_G = "http://ns.adobe.com/xap/1.0/g/";
inline constexpr const char* kXMP_NS_XMP_ResourceEvent = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr const char* kXMP_NS_XMP_ResourceRef = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
inline constexpr const char* kXMP_NS_XMP_ST_Version = "http://ns.adobe.com/xap/1.0/sType/Version#";
inline constexpr const char* kXMP_NS_XMP_ST_Job = "http://ns.adobe.com/xap/1.0/sType/Job#";
inline constexpr const char* kXMP_NS_XMP_Dimensions = "http://ns.adobe.com/xap/1.0/sType/Dimensions#";
inline constexpr const char* kXMP_NS_XMP_Font = "http://ns.adobe.com/xap/1.0/sType/Font#";
inline constexpr const char* kXMP_NS_DM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
inline constexpr const char* kXMP_NS_DC = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kXMP_NS_RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Fixed by the XML namespaces standard for the reserved xml prefix, and has no closing delimiter.
inline constexpr const char* kXMP_NS_XML = "http://www.w3.org/XML/1998/namespace";
inline constexpr const char* kXMP_NS_x = "adobe:ns:meta/";
inline constexpr const char* kXMP_NS_PDF = "http://ns.adobe.com/pdf/1.3/";
inline constexpr const char* kXMP_NS_Photoshop = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr const char* kXMP_NS_TIFF = "http://ns.adobe.com/tiff/1.0/";
inline constexpr const char* kXMP_NS_EXIF = "http://ns.adobe.com/exif/1.0/";
inline constexpr const char* kXMP_NS_EXIF_Aux = "http://ns.adobe.com/exif/1.0/aux/";
inline constexpr const char* kXMP_NS_IPTCCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
inline constexpr const char* kXMP_NS_IPTCExt = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
inline constexpr const char* kXMP_NS_CameraRaw = "http://ns.adobe.com/camera-raw-settings/1.0/";
inline constexpr const char* kXMP_NS_XMP_Note = "http://ns.adobe.com/xmp/note/";
inline constexpr const char* kXMP_NS_PLUS = "http://ns.useplus.org/ldf/xmp/1.0/";
inline constexpr const char* kXMP_NS_CreatorAtom = "http://ns.adobe.com/creatorAtom/1.0/";

// ---------------------------------------------------------------------------
// Error ids.
constexpr XMP_Int32 kXMPErr_Unknown = 0;
// Since kXMPErr_Unknown is 0, an id of 0 does not mean success; failure shows in the message of
// WXMP_Result.
constexpr XMP_Int32 kXMPErr_TBD = 1;
constexpr XMP_Int32 kXMPErr_Unavailable = 2;
constexpr XMP_Int32 kXMPErr_BadObject = 3;
constexpr XMP_Int32 kXMPErr_BadParam = 4;
constexpr XMP_Int32 kXMPErr_BadValue = 5;
constexpr XMP_Int32 kXMPErr_AssertFailure = 6;
constexpr XMP_Int32 kXMPErr_EnforceFailure = 7;
constexpr XMP_Int32 kXMPErr_Unimplemented = 8;
constexpr XMP_Int32 kXMPErr_InternalFailure = 9;
constexpr XMP_Int32 kXMPErr_Deprecated = 10;
constexpr XMP_Int32 kXMPErr_ExternalFailure = 11;
constexpr XMP_Int32 kXMPErr_UserAbort = 12;
constexpr XMP_Int32 kXMPErr_StdException = 13;
constexpr XMP_Int32 kXMPErr_UnknownException = 14;
constexpr XMP_Int32 kXMPErr_NoMemory = 15;
constexpr XMP_Int32 kXMPErr_BadSchema = 101;
// Used not only for malformed paths: the property calls also throw it when an existing node has
// another form than the call needs.
constexpr XMP_Int32 kXMPErr_BadXPath = 102;
constexpr XMP_Int32 kXMPErr_BadOptions = 103;
constexpr XMP_Int32 kXMPErr_BadIndex = 104;
constexpr XMP_Int32 kXMPErr_BadIterPosition = 105;
constexpr XMP_Int32 kXMPErr_BadParse = 106;
constexpr XMP_Int32 kXMPErr_BadSerialize = 107;
constexpr XMP_Int32 kXMPErr_BadFileFormat = 108;
constexpr XMP_Int32 kXMPErr_NoFileHandler = 109;
constexpr XMP_Int32 kXMPErr_TooLargeForJPEG = 110;
constexpr XMP_Int32 kXMPErr_BadXML = 201;
constexpr XMP_Int32 kXMPErr_BadRDF = 202;
constexpr XMP_Int32 kXMPErr_BadXMP = 203;
constexpr XMP_Int32 kXMPErr_EmptyIterator = 204;
constexpr XMP_Int32 kXMPErr_BadUnicode = 205;

// ---------------------------------------------------------------------------
// The exception every toolkit failure reaches a client as: a numeric id, a
// message, and whether the failure was already reported to a notification
// handler.
class XMP_Error {
 public:
  // The text is copied, so the caller's buffer may go away afterwards. A null message becomes an
  // empty one, because a std::string must not be built from a null pointer.
  XMP_Error(XMP_Int32 id, const char* message, bool notified = false)
      : m_id(id), m_message(message ? message : ""), m_notified(notified) {}

  XMP_Int32 GetID() const { return m_id; }
  // The pointer belongs to this object; copy the text if it must outlive the exception.
  const char* GetErrMsg() const { return m_message.c_str(); }
  bool IsNotified() const { return m_notified; }
  void SetNotified() { m_notified = true; }

 private:
  XMP_Int32 m_id;
  std::string m_message;
  bool m_notified;
};

// A calendar date and time with an optional time zone, as XMP dates hold it.
struct XMP_DateTime {
  // The zeros are placeholders, since month 0 and day 0 are no calendar values. The three has
  // flags tell which groups of fields count, and a fresh object has none of them set.
  XMP_Int32 year = 0;
  XMP_Int32 month = 0;
  XMP_Int32 day = 0;
  XMP_Int32 hour = 0;
  XMP_Int32 minute = 0;
  XMP_Int32 second = 0;
  XMP_Bool hasDate = 0;
  XMP_Bool hasTime = 0;
  XMP_Bool hasTimeZone = 0;
  XMP_Int8 tzSign = 0;  // -1 west of UTC, 0 UTC, +1 east
  // Hours and minutes are magnitudes with the direction held in tzSign: five and a half hours west
  // of UTC is tzSign -1, tzHour 5, tzMinute 30.
  XMP_Int32 tzHour = 0;
  XMP_Int32 tzMinute = 0;
  // The fraction of the second, so half a second is 500000000.
  XMP_Int32 nanoSecond = 0;
};

// The result record every call across the toolkit's C boundary fills. The
// client side zeroes it before the call and turns a message into XMP_Error.
struct WXMP_Result {
  // Null means the call succeeded; look here before using the other fields.
  const char* errMessage = nullptr;
  void* ptrResult = nullptr;
  double floatResult = 0.0;
  XMP_Uns64 int64Result = 0;
  // Holds found flags, counts and small answers. The zeroed start value doubles as "not found", so
  // a getter writes here only when it has something to report. A signed answer of -1 arrives as
  // 0xFFFFFFFF and must be cast back.
  XMP_Uns32 int32Result = 0;
};

#endif
