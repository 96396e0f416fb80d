#ifndef XMPTOOLKIT_CORE_RESULTGUARD_H
#define XMPTOOLKIT_CORE_RESULTGUARD_H

// Turns every exception inside a C-boundary function into its result record.
// The message lives in a thread_local string, valid until the next failing
// call on the same thread, which is long enough for the client template to
// copy it into its XMP_Error.

#include <exception>
#include <new>
#include <string>

#include "xmptoolkit/WXMP_Calls.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {

inline void FillError(WXMP_Result* result, XMP_Int32 id, const char* message) noexcept {
  static thread_local std::string t_message;
  try {
    t_message = (message && *message) ? message : "XMP toolkit failure";
    result->errMessage = t_message.c_str();
  } catch (...) {
    result->errMessage = "XMP toolkit failure (out of memory)";
  }
  result->int32Result = static_cast<XMP_Uns32>(id);
}

}  // namespace xmptk

// Usage: void WXMPFoo_1(..., WXMP_Result* wResult) { XMPTK_ENTER ... XMPTK_EXIT }
#define XMPTK_ENTER                                        \
  do {                                                     \
    *wResult = WXMP_Result();                              \
    try {
#define XMPTK_EXIT                                                                       \
  }                                                                                      \
  catch (const XMP_Error& e) {                                                           \
    xmptk::FillError(wResult, e.GetID(), e.GetErrMsg());                                 \
  }                                                                                      \
  catch (const std::bad_alloc&) {                                                        \
    xmptk::FillError(wResult, kXMPErr_NoMemory, "Out of memory");                        \
  }                                                                                      \
  catch (const std::exception& e) {                                                      \
    xmptk::FillError(wResult, kXMPErr_StdException, e.what());                           \
  }                                                                                      \
  catch (...) {                                                                          \
    xmptk::FillError(wResult, kXMPErr_UnknownException, "Unknown exception in the XMP toolkit"); \
  }                                                                                      \
  }                                                                                      \
  while (0)

#endif
