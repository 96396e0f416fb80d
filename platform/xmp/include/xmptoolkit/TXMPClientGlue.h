#ifndef XMPTOOLKIT_TXMPCLIENTGLUE_H
#define XMPTOOLKIT_TXMPCLIENTGLUE_H

// Client-side helpers shared by the TXMP* templates: a zeroed result record
// per call, the string setter handed to the library, and the conversion of a
// failed result record into XMP_Error.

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
