#ifndef XMPTOOLKIT_TXMPCLIENTGLUE_H
#define XMPTOOLKIT_TXMPCLIENTGLUE_H

// Client-side helpers shared by the TXMP* templates: a zeroed result record
// per call, the string setter handed to the library, and the conversion of a
// failed result record into XMP_Error.

#include <cstddef>
#include <utility>

#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk_client {

// Assigns bytes to a client string object of type tStringObj.
template <class tStringObj>
void SetClientString(void* clientString, XMP_StringPtr value, XMP_StringLen len) {
  static_cast<tStringObj*>(clientString)->assign(value, len);
}

// Resizes a client string object and hands out its storage, for output the
// library writes in place.
template <class tStringObj>
char* ResizeClientString(void* clientString, size_t len) {
  tStringObj& s = *static_cast<tStringObj*>(clientString);
  s.resize(len);
  return &s[0];
}

// Gives a client string object room for len bytes, for a string type that
// can reserve (ReserveProc<tStringObj>::value is null for one that cannot).
template <class tStringObj>
void ReserveClientString(void* clientString, size_t len) {
  tStringObj& s = *static_cast<tStringObj*>(clientString);
  // Only a hint: a string that cannot have the room grows as it is written.
  try {
    if (s.capacity() < len) s.reserve(len);
  } catch (...) {
  }
}
template <class tStringObj, class = void>
struct ReserveProc {
  static constexpr ReserveClientStringProc value = nullptr;
};
template <class tStringObj>
struct ReserveProc<tStringObj, decltype(std::declval<tStringObj&>().reserve(size_t(0)),
                                        (void)std::declval<const tStringObj&>().capacity())> {
  static constexpr ReserveClientStringProc value = &ReserveClientString<tStringObj>;
};

// Throws the failure carried by a result record as XMP_Error(id, message, false).
inline void ThrowIfFailed(const WXMP_Result& result) {
  if (result.errMessage != nullptr) {
    throw XMP_Error(static_cast<XMP_Int32>(result.int32Result), result.errMessage, false);
  }
}

// Every call through the C boundary: a zeroed record, the call, then the check.
struct ResultRecord : WXMP_Result {
  ResultRecord() : WXMP_Result() {}
  void Check() const { ThrowIfFailed(*this); }
};

}  // namespace xmptk_client

#endif
